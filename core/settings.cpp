/*
 * Joins typed keys to a ProfileFile: the key's type selects the overload, and with it the file's
 * integer, boolean or string call, and reads pass the key's own default along.
 */
#include "core/settings.h"

#include "core/profile.h"

namespace tarn::settings {

TextKey ServerExeKey(ServerId id) {
  const ServerInfo& info = Info(id);
  // The pointers are to string literals, so the key may be kept freely.
  return {"Files", info.exeKey, info.defaultExe};
}

int32_t Read(const ProfileFile& file, const IntKey& k) {
  return file.ReadInteger(k.section, k.key, k.def);
}

bool Read(const ProfileFile& file, const BoolKey& k) {
  return file.ReadBool(k.section, k.key, k.def);
}

std::string Read(const ProfileFile& file, const TextKey& k) {
  return file.ReadString(k.section, k.key, k.def);
}

void Write(ProfileFile& file, const IntKey& k, int32_t value) {
  file.WriteInteger(k.section, k.key, value);
}

void Write(ProfileFile& file, const BoolKey& k, bool value) {
  file.WriteBool(k.section, k.key, value);
}

}  // namespace tarn::settings
