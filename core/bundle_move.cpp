#include "core/bundle_move.h"

#include "core/apache_config.h"
#include "core/fileio.h"
#include "core/mysql_options.h"
#include "core/server_encodings.h"
#include "core/text.h"

namespace tarn {

namespace {

constexpr const char* kConfigFiles[] = {"apache\\conf\\httpd.conf", "mysql\\my.ini"};

// How long the check waits for the file system to answer for one place before the start.
constexpr unsigned kReachBoundMs = 2000;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Slashes made backslashes and runs of them single (my.ini doubles them), a share's leading
// pair kept; no separator at the end but a drive root's ("C:\").
std::string Folder(std::string_view path) {
  size_t i = 0;
  while (i < path.size() && IsSeparator(path[i])) ++i;
  std::string folder(i < 2 ? i : 2, '\\');
  for (; i < path.size(); ++i) {
    // Never empty here: a leading separator is in it, or the first character was none.
    if (!IsSeparator(path[i]))
      folder += path[i];
    else if (folder.back() != '\\')
      folder += '\\';
  }
  while (folder.size() > 2 && folder.back() == '\\') folder.pop_back();
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}

// Whether the folder outer holds inner or is it, letters A..Z folded.
bool Holds(std::string_view outer, std::string_view inner) {
  if (outer.size() > inner.size() || !SamePath(inner.substr(0, outer.size()), outer)) return false;
  return outer.size() == inner.size() || outer.back() == '\\' || inner[outer.size()] == '\\';
}

}  // namespace

std::string ConfiguredRoot(Platform& platform, const std::string& appDir, ServerId id) {
  if (id == ServerId::Apache) {
    if (!FileExists(appDir + kConfigFiles[0])) return {};
    ApacheConfigReader reader(appDir, ApacheConfigReader::Sections::Obeyed);
    reader.ReadFile(appDir + kConfigFiles[0]);
    return reader.ServerRoot();
  }
  std::string bytes;
  if (id == ServerId::FtpServ || !ReadWholeFile(appDir + kConfigFiles[1], bytes)) return {};
  const std::optional<MySqlOption> basedir =
      LastMySqlOption(bytes, MySqlReader::Server, "basedir");
  if (!basedir) return {};
  // MySQL reads the file's bytes as they are and hands the path to the system in its code page.
  const TextEncoding encoding = MyIniEncoding(platform.ServerFactsOf(appDir));
  const std::string root = Folder(Decode(basedir->value, encoding));
  // "\mysql" alone is the folder of a bundle at the root of AppDir's drive, in Unix style.
  constexpr std::string_view kMySqlFolder = "\\mysql";
  if (root.size() < kMySqlFolder.size() ||
      !EqualNoCase(std::string_view(root).substr(root.size() - kMySqlFolder.size()), kMySqlFolder))
    return {};
  // The folder above; a drive's root keeps its separator, as Folder gives it.
  std::string parent = root.substr(0, root.size() - kMySqlFolder.size());
  if (parent == "\\") return {};  // "//mysql": a host, no share
  if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) parent += '\\';
  return parent;
}

// ravelto writes a bundle on a share in Unix style with the share's pair ("//host/share/tw"),
// so a drive-relative folder lies on AppDir's drive. The system takes the doubled separator
// behind a drive root as one. Final paths are compared in the form the system gives them.
BundleMove MoveOf(Platform& platform, const std::string& root, const std::string& appDir,
                  const char* configFile) {
  BundleMove move{Folder(root), Folder(appDir)};
  std::string& from = move.from;
  const std::string& to = move.to;
  const bool share = from.compare(0, 2, "\\\\") == 0;
  if (!share && !from.empty() && from[0] == '\\') {
    if (to.size() > 1 && to[1] == ':') from.insert(0, to, 0, 2);
  } else if (!share && !(from.size() > 2 && from[1] == ':' && from[2] == '\\')) {
    from.clear();
    return move;
  }
  // A folder inside the bundle (a ServerRoot of its own apache folder) or around it names no
  // earlier place of the bundle; a drive's root does: a bundle that lived there.
  const bool driveRoot = from.size() == 3 && from[1] == ':';
  if (!driveRoot && (Holds(from, to) || Holds(to, from))) {
    from.clear();
    return move;
  }
  // The same text is the same folder, and the file system is asked only where the texts
  // differ: another name of one folder (a substituted drive, a junction). A previous place on a
  // share that is gone gives no answer in time and counts as moved.
  if (SamePath(from, to)) {
    from.clear();
    return move;
  }
  const std::optional<std::string> finalFrom =
      platform.FinalPathNameWithin(from + '\\' + configFile, kReachBoundMs);
  if (!finalFrom) return move;
  const std::optional<std::string> finalTo =
      platform.FinalPathNameWithin(to + '\\' + configFile, kReachBoundMs);
  if (finalTo && SamePath(*finalFrom, *finalTo)) from.clear();
  return move;
}

BundleMove FindBundleMove(Platform& platform, ServerId id, const std::string& appDir) {
  const std::string root = ConfiguredRoot(platform, appDir, id);
  if (root.empty()) return {};
  return MoveOf(platform, root, appDir, kConfigFiles[id == ServerId::MySql]);
}

std::string MovedText(const BundleMove& move, bool configuratorFound) {
  return "Папка Tarnwick перенесена из " + move.from + " в " + move.to +
         (configuratorFound ? ". Исправить пути в настройках серверов сейчас?"
                            : ". Чтобы исправить пути, запустите ravelto.exe из новой папки.");
}

}  // namespace tarn
