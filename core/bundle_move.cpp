#include "core/bundle_move.h"

#include "core/fileio.h"
#include "core/text.h"

namespace tarn {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr const char* kConfigFiles[] = {"apache\\conf\\httpd.conf", "mysql\\my.ini"};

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

// A quoted value without its quotes; unquoted, the first word, or with whole the whole text
// (a value of my.ini, blanks inside it included).
std::string_view Argument(std::string_view text, bool whole) {
  text = TrimBlanks(text);
  if (!text.empty() && (text[0] == '"' || text[0] == '\'')) {
    const size_t close = text.find(text[0], 1);
    return text.substr(1, close == kNone ? kNone : close - 1);
  }
  size_t end = 0;
  while (end < text.size() && (whole || !IsBlank(text[end]))) ++end;
  return text.substr(0, end);
}

// Whether the line begins with the word name (letter case aside), followed by a blank, a "="
// or nothing; rest is then what follows, trimmed.
bool Named(std::string_view line, std::string_view name, std::string_view& rest) {
  if (line.size() < name.size() || !SamePath(line.substr(0, name.size()), name)) return false;
  if (line.size() > name.size() && !IsBlank(line[name.size()]) && line[name.size()] != '=')
    return false;
  rest = TrimBlanks(line.substr(name.size()));
  return true;
}

}  // namespace

// One pass over either file: httpd.conf's directives count everywhere, my.ini's keys only in
// the [mysqld] group; the last one counts, as each server reads them.
std::string ConfiguredRoot(const std::string& appDir, ServerId id) {
  std::string text, root;
  const bool httpd = id == ServerId::Apache;
  if (id == ServerId::FtpServ || !ReadWholeFile(appDir + kConfigFiles[!httpd], text))
    return root;
  // Undefined, the variable stays as it is written, as Apache leaves it.
  std::string_view srvRoot = "${SRVROOT}", rootSrvRoot;
  bool counts = httpd;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == kNone) end = text.size();
    std::string_view rest,
        line = TrimBlanksAndLineBreaks(std::string_view(text).substr(at, end - at));
    at = end + 1;
    if (!httpd && !line.empty() && line[0] == '[') {
      counts = SamePath(line, "[mysqld]");
    } else if (!counts) {
    } else if (httpd && Named(line, "Define", rest) && Named(rest, "SRVROOT", rest)) {
      srvRoot = Argument(rest, false);
    } else if (Named(line, httpd ? "ServerRoot" : "basedir", rest)) {
      if (!httpd) rest = rest.substr(rest.empty() || rest[0] != '=' ? rest.size() : 1);
      root = Argument(rest, !httpd);
      rootSrvRoot = srvRoot;
    }
  }
  const size_t variable = root.find("${SRVROOT}");
  if (variable != kNone) root.replace(variable, 10, rootSrvRoot);
  if (httpd) return root;
  root = Folder(root);
  return EndsInNoCase(root, "\\mysql") ? root.substr(0, root.size() - 6) : std::string();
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
  std::string path = from + '\\' + configFile;
  const std::optional<std::string> finalFrom = platform.FinalPathName(path);
  path = to + '\\' + configFile;
  const std::optional<std::string> finalTo = platform.FinalPathName(path);
  if (finalFrom && finalTo ? SamePath(*finalFrom, *finalTo) : SamePath(from, to)) from.clear();
  return move;
}

BundleMove FindBundleMove(Platform& platform, ServerId id, const std::string& appDir) {
  const std::string root = ConfiguredRoot(appDir, id);
  if (root.empty()) return {};
  return MoveOf(platform, root, appDir, kConfigFiles[id == ServerId::MySql]);
}

std::string MovedText(const BundleMove& move, bool configuratorFound) {
  return "Папка Tarnwick перенесена из " + move.from + " в " + move.to +
         (configuratorFound ? ". Исправить пути в настройках серверов сейчас?"
                            : ". Чтобы исправить пути, запустите ravelto.exe из новой папки.");
}

}  // namespace tarn
