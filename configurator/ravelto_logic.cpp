#include "configurator/ravelto_logic.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ansi.h"
#include "core/error.h"
#include "core/fileio.h"
#include "core/ini_key.h"
#include "core/lines.h"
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
  return Refusal(EncodingRefusalText(file, server, encoding, baseDir));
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

// --- roots ---------------------------------------------------------------------------------------

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A folder as a drive letter (or none, or a share), and its names below that.
struct RootForm {
  char drive = 0;
  bool share = false;
  std::vector<std::string> parts;
};

RootForm RootFormOf(std::string_view path) {
  RootForm root;
  size_t at = 0;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    root.drive = path[0];
    at = 2;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    root.share = true;
  }
  while (at < path.size()) {
    while (at < path.size() && IsSeparator(path[at])) ++at;
    size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") root.parts.emplace_back(part);
    at = end;
  }
  return root;
}

bool SameRoot(const RootForm& a, const RootForm& b) {
  if (a.share != b.share || LowerAsciiChar(a.drive) != LowerAsciiChar(b.drive) ||
      a.parts.size() != b.parts.size())
    return false;
  for (size_t i = 0; i < a.parts.size(); ++i)
    if (!EqualNoCase(a.parts[i], b.parts[i])) return false;
  return true;
}

enum class Sep { Back, Doubled, Forward };

std::string_view SepText(Sep sep) {
  return sep == Sep::Doubled ? "\\\\" : sep == Sep::Back ? "\\" : "/";
}

bool StartsOccurrence(std::string_view text, size_t at) {
  return at == 0 || std::string_view(" \t\"'=;,(<>|\r\n").find(text[at - 1]) != std::string_view::npos;
}

bool EndsOccurrence(std::string_view text, size_t at) {
  return at == text.size() ||
         std::string_view("\\/\"' \t;>\r\n").find(text[at]) != std::string_view::npos;
}

// The length of root's occurrence at text[at], 0 when there is none; with its spelling.
size_t MatchRoot(std::string_view text, size_t at, const RootForm& root, bool& withDrive,
                 Sep& sep) {
  size_t i = at;
  withDrive = false;
  if (!root.share && i + 1 < text.size() && IsAsciiLetter(text[i]) && text[i + 1] == ':') {
    if (root.drive && LowerAsciiChar(text[i]) != LowerAsciiChar(root.drive)) return 0;
    withDrive = true;
    i += 2;
  }
  // A share begins with two separators: four backslashes when they are doubled.
  if (text.compare(i, root.share ? 4 : 2, root.share ? "\\\\\\\\" : "\\\\") == 0)
    sep = Sep::Doubled;
  else if (i < text.size() && text[i] == '\\')
    sep = Sep::Back;
  else if (i < text.size() && text[i] == '/')
    sep = Sep::Forward;
  else
    return 0;
  const std::string_view s = SepText(sep);
  if (root.share) {
    if (text.compare(i, s.size(), s) != 0) return 0;
    i += s.size();
    withDrive = true;  // a share names its drive as a letter does
  }
  for (const std::string& part : root.parts) {
    if (text.compare(i, s.size(), s) != 0) return 0;
    i += s.size();
    if (!EqualNoCase(text.substr(i, part.size()), part)) return 0;
    i += part.size();
  }
  return EndsOccurrence(text, i) ? i - at : 0;
}

std::string Spelled(const RootForm& root, bool withDrive, Sep sep) {
  const std::string_view s = SepText(sep);
  std::string out;
  if (root.share) {
    out += s;
  } else if (withDrive && root.drive) {
    out += root.drive;
    out += ':';
  }
  for (const std::string& part : root.parts) {
    out += s;
    out += part;
  }
  return out;
}

// The first argument of a directive line whose first word is name (in any case), quotes
// removed; nothing when the line is another.
std::optional<std::string> DirectiveArgument(std::string_view line, std::string_view name) {
  const std::string_view trimmed = TrimControl(line);
  if (trimmed.size() <= name.size() || !EqualNoCase(trimmed.substr(0, name.size()), name) ||
      !IsControl(trimmed[name.size()]))
    return std::nullopt;
  std::string_view rest = TrimControl(trimmed.substr(name.size()));
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  size_t end = 0;
  while (end < rest.size() && !IsControl(rest[end])) ++end;
  return std::string(rest.substr(0, end));
}

using Kind = ProfileLine::Kind;

// The value of the last entry of key in the sections of that name, quotes removed.
std::string IniValue(std::string_view bytes, std::string_view section, std::string_view key) {
  std::string value;
  bool wanted = false;
  LineReader lines(bytes, FirstLineStart(bytes));
  for (std::string_view text; lines.Next(text);) {
    const ProfileLine p = ParseProfileLine(text);
    if (p.kind == Kind::Section) wanted = SamePath(p.name, section);
    if (!wanted || p.kind != Kind::Entry || !SamePath(p.name, key)) continue;
    std::string_view v = TrimBlanks(text.substr(p.valueAt));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    value = std::string(v);
  }
  return value;
}

// --- the plan's files ----------------------------------------------------------------------------

// Reads a file that is there; false when it is not. A file that cannot be read throws.
bool ReadIfPresent(const std::string& path, std::string& bytes, bool profile) {
  if (!FileExists(path)) return false;
  if (const FileResult r = ReadWholeFile(path, bytes); !r)
    throw AppError(profile ? "Unable to write to " + path
                           : "Cannot open file \"" + path + "\". " + r.message);
  return true;
}

// A file an Include takes; bakRead when the same Include would take a "<name>.bak" beside it
// too (a folder read whole, a wildcard that matches that name), so that a backup there would
// be read by Apache as configuration.
struct IncludedFile {
  std::string path;
  bool bakRead;
};

void AddFolder(const std::string& folder, const ApplySystem& system,
               std::vector<IncludedFile>& files, int depth) {
  if (depth > 16) return;
  for (const std::string& name : system.EntriesOf(folder)) {
    if (!name.empty() && name.back() == '\\')
      AddFolder(folder + name, system, files, depth + 1);
    else
      files.push_back({folder + name, true});
  }
}

// The files an Include names, as Apache expands its wildcards, that lie inside the bundle.
void ExpandInclude(const std::string& pattern, const std::string& appDir,
                   const ApplySystem& system, std::vector<IncludedFile>& files, int depth) {
  const std::string full = PathInBundle(pattern, appDir);
  if (full.empty() || depth > 16) return;
  const size_t wild = full.find_first_of("*?[");
  if (wild == std::string::npos) {
    if (FileExists(full))
      files.push_back({full, false});
    else if (DirectoryExists(full))
      AddFolder(full + "\\", system, files, 0);
    return;
  }
  const size_t slash = full.rfind('\\', wild);
  const std::string folder = full.substr(0, slash + 1);
  const size_t partEnd = full.find('\\', wild);
  const std::string part = full.substr(slash + 1, partEnd - slash - 1);
  const std::string rest = partEnd == std::string::npos ? std::string() : full.substr(partEnd);
  for (const std::string& name : system.EntriesOf(folder)) {
    const bool isFolder = !name.empty() && name.back() == '\\';
    const std::string bare = isFolder ? name.substr(0, name.size() - 1) : name;
    // A leading dot is matched only by a dot, as Apache asks of its pattern matching.
    if (bare.empty() || (bare[0] == '.' && part[0] != '.') || !WildcardMatch(part, bare))
      continue;
    if (!rest.empty()) {
      if (isFolder) ExpandInclude(folder + bare + rest, appDir, system, files, depth + 1);
    } else if (isFolder) {
      AddFolder(folder + name, system, files, 0);
    } else {
      files.push_back({folder + bare, WildcardMatch(part, bare + ".bak")});
    }
  }
}

std::string ShownLine(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Utf8FromAnsi(bytes);
}

// The changed lines of a file whose lines were changed in place or added, never removed.
void ListChanges(const std::string& file, std::string_view before, std::string_view after,
                 std::vector<PlannedChange>& changes) {
  // Both texts walked once; of the new one, up to four lines are looked at ahead.
  LineReader linesA(before, FirstLineStart(before)), linesB(after, FirstLineStart(after));
  const auto textA = [&](const LineSpan& l) { return linesA.Text(l); };
  const auto textB = [&](const LineSpan& l) { return linesB.Text(l); };
  LineSpan a;
  bool haveA = linesA.Next(a);
  LineSpan ahead[4];
  size_t count = 0;  // lines of the new text read and not yet taken; ahead[0] is number j + 1
  size_t j = 0;
  const auto fill = [&](size_t n) {
    while (count < n && linesB.Next(ahead[count])) ++count;
  };
  const auto take = [&] {
    for (size_t k = 1; k < count; ++k) ahead[k - 1] = ahead[k];
    --count;
    ++j;
    fill(1);
  };
  fill(1);
  while (count > 0) {
    if (haveA && textA(a) == textB(ahead[0])) {
      haveA = linesA.Next(a);
      take();
      continue;
    }
    // Added lines come in runs of at most three (a section, its entry, a blank line).
    size_t run = 0;
    if (!haveA) run = 1;
    fill(4);
    for (size_t k = 1; run == 0 && k <= 3 && k < count; ++k)
      if (textB(ahead[k]) == textA(a)) run = k;
    if (run == 0 && haveA) {
      changes.push_back({file, j + 1, false, ShownLine(textA(a)), ShownLine(textB(ahead[0]))});
      haveA = linesA.Next(a);
      take();
      continue;
    }
    for (; run > 0; --run) {
      changes.push_back({file, j + 1, true, {}, ShownLine(textB(ahead[0]))});
      take();
    }
  }
}

void AddPlannedFile(ApplyPlan& plan, const std::string& appDir, const std::string& path,
                    bool profile, std::string before, std::string after, bool backup = true) {
  if (before == after) return;
  ListChanges(path.substr(appDir.size()), before, after, plan.changes);
  plan.files.push_back({path, profile, backup, std::move(before), std::move(after)});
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
  std::string out;
  out.reserve(httpdConf.size() + 64);
  const size_t start = FirstLineStart(httpdConf);
  out.append(httpdConf, 0, start);
  LineReader lines(httpdConf, start);
  for (LineSpan line; lines.Next(line);) {
    const std::string_view text = lines.Text(line);
    const std::string_view trimmed = TrimControl(text);
    if (StartsWith(trimmed, "ServerRoot"))
      out += serverRoot;
    else if (DefinesSrvRoot(trimmed))
      out += defineSrvRoot;
    else
      out += text;
    out += lines.Break(line);
  }
  return out;
}

std::string PreviousRoot(std::string_view httpdConf, std::string_view myIni) {
  std::string serverRoot, srvRoot;
  LineReader lines(httpdConf, FirstLineStart(httpdConf));
  for (std::string_view text; lines.Next(text);) {
    if (std::optional<std::string> v = DirectiveArgument(text, "ServerRoot")) serverRoot = *v;
    if (DefinesSrvRoot(TrimControl(text))) {
      // "Define", then the name, then its value: the value is the name's argument.
      const std::string_view afterDefine = TrimControl(TrimControl(text).substr(6));
      if (std::optional<std::string> v = DirectiveArgument(afterDefine, "SRVROOT")) srvRoot = *v;
    }
  }
  serverRoot = ReplaceAll(serverRoot, "${SRVROOT}", srvRoot);
  if (!serverRoot.empty()) return serverRoot;
  if (!srvRoot.empty()) return srvRoot;
  std::string base = IniValue(myIni, "mysqld", "basedir");
  while (!base.empty() && IsSeparator(base.back())) base.pop_back();
  constexpr std::string_view kTail = "mysql";
  if (base.size() <= kTail.size() + 1 || !EqualNoCase(std::string_view(base).substr(base.size() - kTail.size()), kTail))
    return {};
  base.resize(base.size() - kTail.size());
  // A doubled backslash in front of the tail goes whole.
  while (!base.empty() && IsSeparator(base.back())) base.pop_back();
  return base;
}

std::string RelocateRoot(std::string_view text, const std::string& oldRoot,
                         const std::string& newRoot) {
  const RootForm from = RootFormOf(oldRoot), to = RootFormOf(newRoot);
  if (from.parts.empty() || SameRoot(from, to)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    bool withDrive;
    Sep sep;
    const size_t length = StartsOccurrence(text, at) ? MatchRoot(text, at, from, withDrive, sep) : 0;
    if (length == 0) {
      out += text[at++];
      continue;
    }
    out += Spelled(to, withDrive, sep);
    at += length;
    // A new root that is a drive's root keeps its separator where nothing follows: "E:" alone
    // names the drive's current folder, and the drive-relative spelling would be empty.
    if (to.parts.empty() && !to.share && (at == text.size() || !IsSeparator(text[at])))
      out += SepText(sep);
  }
  return out;
}

std::vector<std::string> IncludedPatterns(std::string_view conf, const std::string& newRoot) {
  std::vector<std::string> patterns;
  LineReader lines(conf, FirstLineStart(conf));
  for (std::string_view text; lines.Next(text);) {
    std::optional<std::string> path = DirectiveArgument(text, "Include");
    if (!path) path = DirectiveArgument(text, "IncludeOptional");
    if (path && !path->empty()) patterns.push_back(ReplaceAll(*path, "${SRVROOT}", newRoot));
  }
  return patterns;
}

std::string PathInBundle(const std::string& path, const std::string& appDir) {
  std::string full;
  const bool hasDrive = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
  if (hasDrive || (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])))
    full = path;
  else if (!path.empty() && IsSeparator(path[0]))
    full = (appDir.size() >= 2 && appDir[1] == ':' ? appDir.substr(0, 2) : std::string()) + path;
  else
    full = appDir + path;
  RootForm form = RootFormOf(full);
  std::vector<std::string> parts;
  for (const std::string& part : form.parts) {
    if (part != "..")
      parts.push_back(part);
    else if (!parts.empty())
      parts.pop_back();
  }
  form.parts = parts;
  const RootForm bundle = RootFormOf(appDir);
  if (form.share != bundle.share || LowerAsciiChar(form.drive) != LowerAsciiChar(bundle.drive) ||
      form.parts.size() <= bundle.parts.size())
    return {};
  for (size_t i = 0; i < bundle.parts.size(); ++i)
    if (!EqualNoCase(form.parts[i], bundle.parts[i])) return {};
  return Spelled(form, true, Sep::Back);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    bool advanced = false;
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '[') {
      size_t q = p + 1;
      const bool negate = q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^');
      if (negate) ++q;
      bool matched = false;
      const size_t classStart = q;
      while (q < pattern.size() && (pattern[q] != ']' || q == classStart)) {
        char lo = pattern[q], hi = lo;
        if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
          hi = pattern[q + 2];
          q += 2;
        }
        const char c = LowerAsciiChar(name[n]);
        if (LowerAsciiChar(lo) <= c && c <= LowerAsciiChar(hi)) matched = true;
        ++q;
      }
      if (q < pattern.size() && matched != negate) {
        p = q + 1;
        ++n;
        advanced = true;
      }
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAsciiChar(pattern[p]) == LowerAsciiChar(name[n]))) {
      ++p;
      ++n;
      advanced = true;
    }
    if (advanced) continue;
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

ApplyPlan PlanConfiguration(const std::string& appDir, const std::string& baseDir,
                            PathStyle style, const ApplySystem& system) {
  ApplyPlan plan;
  const ServerFacts facts = system.FactsOf(appDir);
  const ServerFile php{"PHP", PhpIniEncoding(facts.phpVersion), &PhpIniValue};
  const ServerFile my{"MySQL", MyIniEncoding(facts.mysqldDeclaresUtf8, facts.windowsBuild),
                      &MyIniValue};
  const std::string httpd = appDir + kHttpdConf;
  std::string phpText, myText, httpdText;
  const bool phpPresent = ReadIfPresent(appDir + kPhpIni, phpText, true);
  const bool myPresent = ReadIfPresent(appDir + kMyIni, myText, true);
  const bool httpdPresent = ReadIfPresent(httpd, httpdText, false);
  plan.newRoot = appDir;
  if (!plan.newRoot.empty() && IsSeparator(plan.newRoot.back())) plan.newRoot.pop_back();
  plan.oldRoot = PreviousRoot(
      httpdText, my.encoding == TextEncoding::Ansi ? Utf8FromAnsi(myText) : myText);
  std::vector<IncludedFile> included;
  try {
    const PlannedProfile phpPlan =
        PlanProfile(appDir + kPhpIni, kPhpWrites, php, appDir, baseDir, style, system);
    const PlannedProfile myPlan =
        PlanProfile(appDir + kMyIni, kMyWrites, my, appDir, baseDir, style, system);
    // Apache reads its configuration as UTF-8.
    if (httpdPresent && !(IsValidUtf8(HttpdServerRoot(baseDir, style)) &&
                          IsValidUtf8(HttpdSrvRoot(baseDir, style))))
      throw EncodingRefusal(httpd, "Apache", TextEncoding::Utf8, baseDir);
    // The previous root in the file's encoding; a root that encoding cannot hold is not in it.
    const auto relocated = [&](const std::string& bytes, const std::string& path,
                               const char* server, TextEncoding encoding) {
      const std::optional<std::string> from = Encode(plan.oldRoot, encoding);
      if (plan.oldRoot.empty() || !from) return bytes;
      std::string out = RelocateRoot(bytes, *from, std::string(kPlaceholder));
      if (out == bytes) return bytes;
      const std::optional<std::string> to = Encode(plan.newRoot, encoding);
      if (!to) throw EncodingRefusal(path, server, encoding, baseDir);
      return RelocateRoot(bytes, *from, *to);
    };
    using KeyWriter = std::string (*)(std::string_view, const std::string&, const std::string&,
                                      const std::string&);
    const auto planProfile = [&](bool present, std::string& original, const PlannedProfile& planned,
                                 const ServerFile& file, KeyWriter write) {
      if (!present) {
        plan.missing.push_back(planned.path);
        return;
      }
      std::string text = relocated(original, planned.path, file.server, file.encoding);
      for (const PlannedValue& v : planned.values)
        text = write(text, v.write->section, v.write->key, v.bytes);
      AddPlannedFile(plan, appDir, planned.path, true, std::move(original), std::move(text));
    };
    planProfile(phpPresent, phpText, phpPlan, php, WritePhpIniKey);
    planProfile(myPresent, myText, myPlan, my, WriteMyIniKey);
    if (!httpdPresent) {
      plan.missing.push_back(httpd);
      return plan;
    }
    std::string text =
        RewriteHttpdConf(relocated(httpdText, httpd, "Apache", TextEncoding::Utf8), baseDir, style);
    std::vector<std::string> visited{httpd};
    for (const std::string& pattern : IncludedPatterns(text, plan.newRoot))
      ExpandInclude(pattern, appDir, system, included, 0);
    AddPlannedFile(plan, appDir, httpd, false, std::move(httpdText), std::move(text));
    // Included files include further ones; each is taken once.
    for (size_t n = 0; n < included.size() && n < 1024; ++n) {
      const std::string path = included[n].path;
      bool seen = false;
      for (const std::string& v : visited) seen = seen || SamePath(v, path);
      if (seen) continue;
      visited.push_back(path);
      // No backup beside a file where Apache would read it as configuration too (a second
      // Listen of the same port stops Apache): its old lines are in the list of changes.
      bool backup = true;
      for (const IncludedFile& other : included)
        backup = backup && !(other.bakRead && SamePath(other.path, path));
      std::string before;
      if (!ReadIfPresent(path, before, false)) continue;
      std::string after = relocated(before, path, "Apache", TextEncoding::Utf8);
      for (const std::string& pattern : IncludedPatterns(after, plan.newRoot))
        ExpandInclude(pattern, appDir, system, included, 0);
      AddPlannedFile(plan, appDir, path, false, std::move(before), std::move(after), backup);
    }
  } catch (const Refusal& refusal) {
    plan.refusal = refusal.Message();
    plan.files.clear();
    plan.changes.clear();
  }
  return plan;
}

void WritePlan(const ApplyPlan& plan, ApplyReport& report) {
  for (const PlannedFile& f : plan.files) {
    const auto failure = [&](const std::string& path, const FileResult& r) {
      return AppError(f.profile ? "Unable to write to " + path
                                : "Cannot create file \"" + path + "\". " + r.message);
    };
    if (const FileResult r = ReplaceFileContents(f.path, f.newBytes); !r) throw failure(f.path, r);
    // The file's previous content beside it; without it the file goes back as it was.
    if (!f.backup) continue;
    if (const FileResult r = ReplaceFileContents(f.path + ".bak", f.oldBytes); !r) {
      // Put back, or else said too: the file then has its new text and no copy of the old.
      if (const FileResult back = ReplaceFileContents(f.path, f.oldBytes); !back)
        throw failure(f.path, back);
      throw failure(f.path + ".bak", r);
    }
  }
  for (const std::string& path : plan.missing) report.MissingFile(path);
  if (plan.missing.empty()) report.Completed();
}

std::string ChangeListText(const ApplyPlan& plan) {
  if (plan.changes.empty()) return "Изменений нет: все пути в файлах уже указывают на эту папку.";
  std::string text;
  for (const PlannedChange& c : plan.changes) {
    text += c.file + ", строка " + std::to_string(c.line) + ": ";
    text += c.added ? std::string("(новая строка)") : c.oldText;
    text += " → " + c.newText + "\r\n";
  }
  return text;
}

std::string AppendedLog(std::string_view log, const std::string& run, size_t cap) {
  size_t keepFrom = 0;
  while (log.size() - keepFrom + run.size() > cap) {
    const size_t next = log.find("\n=== ", keepFrom);
    if (next == std::string_view::npos) {
      keepFrom = log.size();
      break;
    }
    keepFrom = next + 1;
  }
  std::string out(log.substr(keepFrom));
  out += run;
  return out;
}

void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        const ApplySystem& system, ApplyReport& report) {
  const ApplyPlan plan = PlanConfiguration(appDir, baseDir, style, system);
  if (!plan.refusal.empty()) {
    report.Refused(plan.refusal);
    return;
  }
  WritePlan(plan, report);
}

}  // namespace tarn
