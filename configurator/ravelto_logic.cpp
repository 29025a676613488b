#include "configurator/ravelto_logic.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ansi.h"
#include "core/error.h"
#include "core/fileio.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

namespace {

// How a key's path becomes its value, beyond the quoting of its file.
enum class ValueRule { Path, SessionSavePath, TmpDir };

struct KeyWrite {
  const char* section;
  const char* key;
  const char* pathTemplate;
  ValueRule rule;
};

constexpr char kPhpIni[] = "php\\php.ini";
constexpr KeyWrite kPhpWrites[] = {
    {"PHP", "upload_tmp_dir", "{basedir}\\temp\\files", ValueRule::Path},
    {"session", "session.save_path", "{basedir}\\temp\\sessions", ValueRule::SessionSavePath},
};

constexpr char kMyIni[] = "mysql\\my.ini";
constexpr KeyWrite kMyWrites[] = {
    {"client", "socket", "{basedir}\\temp\\mysql.sock", ValueRule::Path},
    {"mysqld", "basedir", "{basedir}\\mysql", ValueRule::Path},
    {"mysqld", "tmpdir", "{basedir}\\temp\\mysql", ValueRule::TmpDir},
    {"mysqld", "socket", "{basedir}\\temp\\mysql.sock", ValueRule::Path},
};

constexpr char kHttpdConf[] = "apache\\conf\\httpd.conf";

constexpr std::string_view kPlaceholder = "{basedir}";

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

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  return true;
}

// --- the plan: every value made, and refused, before anything is written -----------------------

struct PlannedValue {
  const KeyWrite* write;
  std::string bytes;  // in the file's encoding
};

struct PlannedProfile {
  std::string path;
  bool present = false;
  std::vector<PlannedValue> values;
};

std::string EncodingName(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? std::string("UTF-8")
                                        : "кодовой странице " + std::to_string(AnsiCodePage());
}

std::optional<std::string> Encode(const std::string& utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::Ansi) return AnsiFromUtf8(utf8);
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return utf8;
}

class Refusal {
 public:
  explicit Refusal(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// The refusals name the base directory as the window shows it.
Refusal EncodingRefusal(const std::string& file, const char* server, TextEncoding encoding,
                        const std::string& baseDir) {
  return Refusal("Файл " + file + " не записан: " + server + " читает его в " +
                 EncodingName(encoding) + ", где нельзя записать путь " + baseDir +
                 ". Ни один файл не изменён.");
}

Refusal TmpDirRefusal(const std::string& file, const std::string& baseDir) {
  return Refusal("Файл " + file + " не записан: MySQL делит путь tmpdir по знаку \";\", а у пути " +
                 baseDir + " нет короткого имени без этого знака. Ни один файл не изменён.");
}

struct ServerFile {
  const char* server;
  TextEncoding encoding;
  std::string (*quote)(const std::string&);
};

// The values of one profile file in its encoding; throws Refusal when one cannot be written.
template <size_t N>
PlannedProfile PlanProfile(const std::string& path, const KeyWrite (&writes)[N],
                           const ServerFile& file, const std::string& appDir,
                           const std::string& baseDir, PathStyle style,
                           const ApplySystem& system) {
  PlannedProfile plan{path, FileExists(path), {}};
  if (!plan.present) return plan;
  for (const KeyWrite& w : writes) {
    std::string path = ExpandTemplate(w.pathTemplate, baseDir, style);
    if (w.rule == ValueRule::SessionSavePath) path = SessionSavePath(path);
    // MySQL cuts tmpdir into several folders at ";", with no way to escape one.
    if (w.rule == ValueRule::TmpDir && path.find(';') != std::string::npos) {
      const std::string shortDir = system.ShortPathOf(appDir);
      if (shortDir.empty() || shortDir.find(';') != std::string::npos)
        throw TmpDirRefusal(plan.path, baseDir);
      path = ExpandTemplate(w.pathTemplate, DeriveBaseDir(shortDir, style), style);
    }
    std::optional<std::string> bytes = Encode(file.quote(path), file.encoding);
    if (!bytes) throw EncodingRefusal(plan.path, file.server, file.encoding, baseDir);
    plan.values.push_back({&w, std::move(*bytes)});
  }
  return plan;
}

// Returns false when the file is missing.
bool WriteProfile(const PlannedProfile& plan) {
  if (!plan.present) return false;
  ProfileFile ini(plan.path, ProfileFile::Encoding::Bytes);
  // PHP and MySQL read the last occurrence of a key, so every one of them is written.
  for (const PlannedValue& v : plan.values)
    ini.WriteStringEverywhere(v.write->section, v.write->key, v.bytes);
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

std::string PhpIniValue(const std::string& path) {
  return "\"" + ReplaceAll(path, "${", "\\${") + "\"";
}

std::string SessionSavePath(const std::string& path) {
  return path.find(';') == std::string::npos ? path : "0;600;" + path;
}

std::string MyIniValue(const std::string& path) {
  // php.ini reads ( ) & ! ~ ^ | = as operators and ' as a quote; ";" starts a comment there and
  // "#" and ";" in my.ini.
  constexpr char kSpecial[] = "()&!~^|=';#";
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool blankAtAnEnd = !path.empty() && (blank(path.front()) || blank(path.back()));
  if (!blankAtAnEnd && path.find_first_of(kSpecial) == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string HttpdServerRoot(const std::string& baseDir, PathStyle style) {
  if (style == PathStyle::Unix) return baseDir;
  std::string root = ReplaceAll(baseDir, "\\", "/");
  // "E:" alone would be the current folder of drive E.
  if (root.size() == 2 && root[1] == ':') root += '/';
  return root;
}

std::string HttpdSrvRoot(const std::string& baseDir, PathStyle style) {
  return style == PathStyle::Unix && baseDir == "/" ? "/." : HttpdServerRoot(baseDir, style);
}

std::string RewriteHttpdConf(const std::string& httpdConf, const std::string& baseDir,
                             PathStyle style) {
  const std::string serverRoot = "ServerRoot \"" + HttpdServerRoot(baseDir, style) + "\"";
  const std::string defineSrvRoot = "Define SRVROOT \"" + HttpdSrvRoot(baseDir, style) + "\"";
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

TextEncoding PhpIniEncoding(const std::optional<FileVersion>& phpVersion) {
  if (!phpVersion) return TextEncoding::Utf8;
  const bool before71 =
      phpVersion->major < 7 || (phpVersion->major == 7 && phpVersion->minor < 1);
  return before71 ? TextEncoding::Ansi : TextEncoding::Utf8;
}

TextEncoding MyIniEncoding(bool mysqldDeclaresUtf8, uint32_t windowsBuild) {
  return mysqldDeclaresUtf8 && windowsBuild >= kFirstBuildWithUtf8CodePage ? TextEncoding::Utf8
                                                                           : TextEncoding::Ansi;
}

std::optional<FileVersion> FixedFileVersion(std::string_view versionResource) {
  // VS_FIXEDFILEINFO: the signature 0xFEEF04BD, the structure's version, then the file version's
  // high double word (major << 16 | minor), all little-endian and 32-bit aligned.
  constexpr char kSignature[] = {'\xBD', '\x04', '\xEF', '\xFE'};
  constexpr size_t kFileVersionMs = 8;
  for (size_t at = 0; at + kFileVersionMs + 4 <= versionResource.size(); at += 4) {
    if (std::memcmp(versionResource.data() + at, kSignature, sizeof kSignature) != 0) continue;
    const auto byte = [&](size_t i) {
      return static_cast<uint16_t>(static_cast<unsigned char>(versionResource[at + i]));
    };
    FileVersion version;
    version.minor = static_cast<uint16_t>(byte(kFileVersionMs) | byte(kFileVersionMs + 1) << 8);
    version.major =
        static_cast<uint16_t>(byte(kFileVersionMs + 2) | byte(kFileVersionMs + 3) << 8);
    return version;
  }
  return std::nullopt;
}

bool DeclaresUtf8CodePage(std::string_view manifest) {
  for (size_t open = manifest.find('<'); open != std::string_view::npos;
       open = manifest.find('<', open + 1)) {
    if (manifest.compare(open, 4, "<!--") == 0) {  // a comment declares nothing
      open = manifest.find("-->", open);
      if (open == std::string_view::npos) return false;
      continue;
    }
    const size_t close = manifest.find('>', open);
    if (close == std::string_view::npos) return false;
    const std::string_view tag = manifest.substr(open + 1, close - open - 1);
    // The element's name without its namespace prefix; end tags, comments and empty elements
    // ("<x/>") hold no value.
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos)
      name.remove_prefix(colon + 1);
    if (name != "activeCodePage" || tag.empty() || tag.back() == '/') continue;
    const size_t valueEnd = manifest.find('<', close);
    const std::string_view value = manifest.substr(close + 1, valueEnd - close - 1);
    if (EqualNoCase(TrimControl(value), "UTF-8")) return true;
  }
  return false;
}

void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        const ApplySystem& system, ApplyReport& report) {
  const ServerFacts facts = system.FactsOf(appDir);
  const ServerFile php{"PHP", PhpIniEncoding(facts.phpVersion), &PhpIniValue};
  const ServerFile my{"MySQL", MyIniEncoding(facts.mysqldDeclaresUtf8, facts.windowsBuild),
                      &MyIniValue};
  const std::string httpd = appDir + kHttpdConf;
  PlannedProfile phpPlan, myPlan;
  try {
    phpPlan = PlanProfile(appDir + kPhpIni, kPhpWrites, php, appDir, baseDir, style, system);
    myPlan = PlanProfile(appDir + kMyIni, kMyWrites, my, appDir, baseDir, style, system);
    // Apache reads its configuration as UTF-8.
    if (FileExists(httpd) && !(IsValidUtf8(HttpdServerRoot(baseDir, style)) &&
                               IsValidUtf8(HttpdSrvRoot(baseDir, style))))
      throw EncodingRefusal(httpd, "Apache", TextEncoding::Utf8, baseDir);
  } catch (const Refusal& refusal) {
    report.Refused(refusal.Message());
    return;
  }

  bool missing = false;
  const auto step = [&](const std::string& path, bool done) {
    if (done) return;
    missing = true;
    report.MissingFile(path);
  };
  step(phpPlan.path, WriteProfile(phpPlan));
  step(myPlan.path, WriteProfile(myPlan));
  step(httpd, RewriteHttpdConfFile(httpd, baseDir, style));
  if (!missing) report.Completed();
}

}  // namespace tarn
