#include "configurator/ravelto_logic.h"

#include <algorithm>
#include <string_view>

#include "core/error.h"
#include "core/fileio.h"
#include "core/profile.h"
#include "core/text.h"

namespace tarn {

namespace {

struct KeyWrite {
  const char* section;
  const char* key;
  const char* pathTemplate;
};

constexpr char kPhpIni[] = "php\\php.ini";
constexpr KeyWrite kPhpWrites[] = {
    {"PHP", "upload_tmp_dir", "{basedir}\\temp\\files"},
    {"session", "session.save_path", "{basedir}\\temp\\sessions"},
};

constexpr char kMyIni[] = "mysql\\my.ini";
constexpr KeyWrite kMyWrites[] = {
    {"client", "socket", "{basedir}\\temp\\mysql.sock"},
    {"mysqld", "basedir", "{basedir}\\mysql"},
    {"mysqld", "tmpdir", "{basedir}\\temp\\mysql"},
    {"mysqld", "socket", "{basedir}\\temp\\mysql.sock"},
};

constexpr char kHttpdConf[] = "apache\\conf\\httpd.conf";
constexpr char kServerRootTemplate[] = "ServerRoot \"{basedir}\"";
constexpr char kDefineSrvRootTemplate[] = "Define SRVROOT \"{basedir}\"";

constexpr std::string_view kPlaceholder = "{basedir}";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "Define", blanks, and the variable's name as a word of its own.
bool DefinesSrvRoot(std::string_view trimmed) {
  constexpr std::string_view kDefine = "Define", kName = "SRVROOT";
  if (!StartsWith(trimmed, kDefine)) return false;
  std::string_view rest = trimmed.substr(kDefine.size());
  if (rest.empty() || !IsControl(rest.front())) return false;
  rest = TrimControl(rest);
  return StartsWith(rest, kName) && (rest.size() == kName.size() || IsControl(rest[kName.size()]));
}

// ${SRVROOT} goes on with "/..." wherever httpd.conf uses it: at a drive's root "/" would make
// "//htdocs" of it, which Windows takes for a share, so there the root is named "/.".
std::string SrvRootBase(const std::string& baseDir, PathStyle style) {
  return style == PathStyle::Unix && baseDir == "/" ? "/." : baseDir;
}

// Returns false when the file is missing.
template <size_t N>
bool WriteKeys(const std::string& path, const KeyWrite (&writes)[N], const std::string& baseDir,
               PathStyle style) {
  if (!FileExists(path)) return false;
  ProfileFile ini(path, ProfileFile::Encoding::Bytes);
  // PHP and MySQL read the last occurrence of a key, so every one of them is written.
  for (const auto& w : writes)
    ini.WriteStringEverywhere(w.section, w.key,
                              ProfileValue(ExpandTemplate(w.pathTemplate, baseDir, style)));
  return true;
}

bool RewriteHttpdConfFile(const std::string& path, const std::string& baseDir, PathStyle style) {
  if (!FileExists(path)) return false;
  std::string text;
  if (const FileResult r = ReadWholeFile(path, text); !r)
    throw AppError("Cannot open file \"" + path + "\". " + r.message);
  const std::string rewritten = RewriteHttpdConf(text, baseDir, style);
  if (const FileResult r = ReplaceFileContents(path, rewritten); !r)
    throw AppError("Cannot create file \"" + path + "\". " + r.message);
  return true;
}

}  // namespace

std::string ToUnixPath(const std::string& path) {
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return ReplaceAll(path, "\\", "/");
  return ReplaceAll(path.size() < 2 ? std::string() : path.substr(2), "\\", "/");
}

std::string DeriveBaseDir(const std::string& appDir, PathStyle style) {
  std::string base = appDir;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  if (style == PathStyle::Windows) return base;
  base = ToUnixPath(base);
  // A drive's root: nothing is left of it but the root itself.
  if (base.empty() && !appDir.empty()) base = "/";
  return base;
}

std::string ExpandTemplate(const std::string& pathTemplate, const std::string& baseDir,
                           PathStyle style) {
  const bool baseEndsInSeparator = !baseDir.empty() && IsSeparator(baseDir.back());
  std::string expanded;
  size_t from = 0;
  for (size_t at; (at = pathTemplate.find(kPlaceholder, from)) != std::string::npos;) {
    expanded.append(pathTemplate, from, at - from);
    expanded += baseDir;
    from = at + kPlaceholder.size();
    if (baseEndsInSeparator && from < pathTemplate.size() && IsSeparator(pathTemplate[from]))
      ++from;
  }
  expanded.append(pathTemplate, from, std::string::npos);
  if (style == PathStyle::Unix) return ReplaceAll(expanded, "\\", "/");
  return ReplaceAll(ReplaceAll(expanded, "/", "\\"), "\\", "\\\\");
}

std::string ProfileValue(const std::string& path) {
  // php.ini reads ( ) & ! ~ ^ | = as operators and ' as a quote; ";" starts a comment there and
  // "#" and ";" in my.ini.
  constexpr char kSpecial[] = "()&!~^|=';#";
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool blankAtAnEnd = !path.empty() && (blank(path.front()) || blank(path.back()));
  if (!blankAtAnEnd && path.find_first_of(kSpecial) == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string RewriteHttpdConf(const std::string& httpdConf, const std::string& baseDir,
                             PathStyle style) {
  const std::string serverRoot = ExpandTemplate(kServerRootTemplate, baseDir, style);
  const std::string defineSrvRoot =
      ExpandTemplate(kDefineSrvRootTemplate, SrvRootBase(baseDir, style), style);
  std::string_view text = httpdConf;
  std::string out;
  // Every break may grow to CR LF; reserving that much spares a copy of a big file.
  out.reserve(text.size() + 2 +
              static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                                [](char c) { return c == '\r' || c == '\n'; })));
  if (StartsWith(text, kUtf8Bom)) {
    out += kUtf8Bom;
    text.remove_prefix(kUtf8Bom.size());
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::string_view trimmed = TrimControl(line);
    if (StartsWith(trimmed, "ServerRoot"))
      out += serverRoot;
    else if (DefinesSrvRoot(trimmed))
      out += defineSrvRoot;
    else
      out += line;
    out += "\r\n";
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return out;
}

void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        ApplyReport& report) {
  bool missing = false;
  const auto step = [&](const std::string& path, bool done) {
    if (done) return;
    missing = true;
    report.MissingFile(path);
  };
  const std::string php = appDir + kPhpIni;
  step(php, WriteKeys(php, kPhpWrites, baseDir, style));
  const std::string my = appDir + kMyIni;
  step(my, WriteKeys(my, kMyWrites, baseDir, style));
  const std::string httpd = appDir + kHttpdConf;
  step(httpd, RewriteHttpdConfFile(httpd, baseDir, style));
  if (!missing) report.Completed();
}

}  // namespace tarn
