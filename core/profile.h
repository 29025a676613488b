// Profile (INI) files, read and written in place: every read goes to the file, every write
// changes only its own line and reaches the file before it returns.
#pragma once
#include <cstdint>
#include <string>

namespace tarn {

class ProfileFile {
 public:
  // Binds the object to a file by its full path; touches no file and cannot fail.
  explicit ProfileFile(std::string path);

  const std::string& Path() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // A write that cannot be carried out throws AppError("Unable to write to " + path).
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  std::string path_;
};

}  // namespace tarn
