#include "configurator/relocation.h"

#include <algorithm>
#include <optional>

#include "configurator/server_paths.h"
#include "core/apache_config.h"
#include "core/lines.h"
#include "core/mysql_options.h"
#include "core/profile.h"
#include "core/text.h"

namespace tarn {

RootForm RootFormOf(std::string_view path) {
  RootForm root;
  size_t at = 0;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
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

namespace {

bool SameRoot(const RootForm& a, const RootForm& b) {
  if (a.share != b.share || LowerAsciiChar(a.drive) != LowerAsciiChar(b.drive) ||
      a.parts.size() != b.parts.size())
    return false;
  for (size_t i = 0; i < a.parts.size(); ++i)
    if (!EqualNoCase(a.parts[i], b.parts[i])) return false;
  return true;
}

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
  if (!root.share && i + 1 < text.size() && IsDriveLetter(text[i]) && text[i + 1] == ':') {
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

}  // namespace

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

namespace {

// Apache's directives whose first argument is a URL path, the second a folder; and those whose
// every argument is a URL or URL path (a status word of Redirect aside, which holds no path).
constexpr std::string_view kAliases[] = {"Alias", "AliasMatch", "ScriptAlias", "ScriptAliasMatch"};
constexpr std::string_view kUrlsOnly[] = {"Redirect",    "RedirectMatch", "RedirectPermanent",
                                          "RedirectTemp", "ProxyPass",    "ProxyPassReverse",
                                          "RewriteBase",  "<Location",    "<LocationMatch"};

// Whether word k (counted from the directive's name, 0) is a URL path or a URL.
bool IsUrlWord(const std::vector<ApacheWord>& words, size_t k) {
  if (k == 0 || words.empty()) return false;
  for (const std::string_view name : kAliases)
    if (EqualNoCase(words[0].text, name)) return k == 1;
  for (const std::string_view name : kUrlsOnly)
    if (EqualNoCase(words[0].text, name)) return true;
  return false;
}

// A value put in double quotes: a backslash before the closing quote would escape it, so the
// last one of an odd run is doubled (Apache, PHP and MySQL all read "\\" as one there).
std::string InDoubleQuotes(std::string_view value) {
  size_t run = 0;
  while (run < value.size() && value[value.size() - 1 - run] == '\\') ++run;
  return "\"" + std::string(value) + (run % 2 ? "\\" : "") + "\"";
}

bool IsDriveless(const RootForm& root) { return root.drive == 0 && !root.share; }

class LineRelocation {
 public:
  LineRelocation(const std::string& oldRoot, const std::string& newRoot)
      : oldRoot_(oldRoot), newRoot_(newRoot), driveless_(IsDriveless(RootFormOf(oldRoot))) {}

  std::string Plain(std::string_view text) const { return RelocateRoot(text, oldRoot_, newRoot_); }

  // One line of Apache's; nothing when a value cannot be written.
  std::optional<std::string> Apache(std::string_view line) const {
    const std::string_view trimmed = TrimControl(line);
    if (trimmed.empty() || trimmed[0] == '#') return Plain(line);
    // A section's words stand between its "<" and its last ">".
    const bool section = trimmed[0] == '<';
    const size_t from = section ? line.find('<') + 1 : 0;
    const size_t close = section ? line.rfind('>') : std::string_view::npos;
    const std::string_view inner =
        line.substr(from, close == std::string_view::npos || close < from ? std::string_view::npos
                                                                          : close - from);
    std::vector<ApacheWord> words = SplitApacheWords(inner);
    if (section && !words.empty()) words[0].text.insert(0, "<");
    std::string out(line.substr(0, from));
    size_t copied = 0;
    for (size_t k = 0; k < words.size(); ++k) {
      const ApacheWord& word = words[k];
      out += Plain(inner.substr(copied, word.begin - copied));
      copied = word.end;
      const std::string_view raw = inner.substr(word.begin, word.end - word.begin);
      if (driveless_ && IsUrlWord(words, k)) {
        out += raw;
        continue;
      }
      std::string relocated = Plain(raw);
      if (relocated != raw && word.quote == 0 &&
          relocated.find_first_of(" \t\v\f") != std::string::npos) {
        if (relocated.find('"') != std::string::npos) return std::nullopt;
        relocated = InDoubleQuotes(relocated);
      }
      out += relocated;
    }
    out += Plain(inner.substr(copied));
    out += Plain(line.substr(from + inner.size()));
    return out;
  }

  // One line of php.ini or my.ini; nothing when a value cannot be written.
  std::optional<std::string> Profile(std::string_view line, ValueSyntax syntax) const {
    const ProfileLine p = ParseProfileLine(line);
    const std::string_view value = line.substr(p.kind == ProfileLine::Kind::Entry ? p.valueAt : 0);
    if (p.kind != ProfileLine::Kind::Entry || value.empty() || value[0] == '"' ||
        value[0] == '\'')
      return Plain(line);
    // An unquoted value ends where a comment begins: ";" in php.ini, "#" in my.ini.
    size_t end = value.find(syntax == ValueSyntax::PhpIni ? ';' : '#');
    if (end == std::string_view::npos) end = value.size();
    while (end > 0 && IsBlank(value[end - 1])) --end;
    const std::string_view old = value.substr(0, end);
    std::string relocated = Plain(old);
    if (relocated != old) {
      const bool quote = syntax == ValueSyntax::PhpIni
                             ? relocated.find_first_of("()&!~^|=;'\"${}") != std::string::npos
                             : MyIniValue(relocated) != relocated;
      if (quote && relocated.find('"') != std::string::npos) return std::nullopt;
      if (quote && syntax == ValueSyntax::PhpIni) relocated = ReplaceAll(relocated, "${", "\\${");
      if (quote) relocated = InDoubleQuotes(relocated);
    }
    return std::string(line.substr(0, p.valueAt)) + relocated + Plain(value.substr(end));
  }

 private:
  const std::string& oldRoot_;
  const std::string& newRoot_;
  bool driveless_;
};

}  // namespace

RelocatedText RelocateRootIn(std::string_view text, const std::string& oldRoot,
                             const std::string& newRoot, ValueSyntax syntax) {
  RelocatedText result;
  const LineRelocation relocation(oldRoot, newRoot);
  result.text.reserve(text.size());
  const size_t start = FirstLineStart(text);
  result.text.append(text.substr(0, start));
  LineReader lines(text, start);
  size_t number = 0;
  for (LineSpan span; lines.Next(span);) {
    ++number;
    const std::string_view line = lines.Text(span);
    std::optional<std::string> relocated = relocation.Plain(line);
    if (*relocated != line) {
      relocated = syntax == ValueSyntax::Apache ? relocation.Apache(line)
                                                : relocation.Profile(line, syntax);
    }
    if (!relocated) {
      result.refusedLine = number;
      result.text = std::string(text);
      return result;
    }
    result.text += *relocated;
    result.text += lines.Break(span);
  }
  return result;
}

bool InsideOneAnother(const std::string& oldRoot, const std::string& newRoot) {
  RootForm a = RootFormOf(oldRoot), b = RootFormOf(newRoot);
  // A root without a drive was on the new root's drive.
  if (IsDriveless(a)) a.drive = b.drive;
  if (a.share != b.share || LowerAsciiChar(a.drive) != LowerAsciiChar(b.drive)) return false;
  const size_t common = std::min(a.parts.size(), b.parts.size());
  for (size_t i = 0; i < common; ++i)
    if (!EqualNoCase(a.parts[i], b.parts[i])) return false;
  return true;
}

std::string PreviousRoot(std::string_view httpdConf, std::string_view myIni) {
  ApacheConfigReader httpd({}, ApacheConfigReader::Sections::Obeyed);
  httpd.SkipByteOrderMark();  // ravelto writes the file again without it
  httpd.ReadText(httpdConf);
  if (!httpd.ServerRoot().empty()) return httpd.ServerRoot();
  if (const std::optional<std::string> srvRoot = httpd.Defined("SRVROOT"); srvRoot && !srvRoot->empty())
    return *srvRoot;
  const std::optional<MySqlOption> basedir = LastMySqlOption(myIni, MySqlReader::Server, "basedir");
  if (!basedir) return {};
  std::string_view base = basedir->value;
  while (!base.empty() && IsSeparator(base.back())) base.remove_suffix(1);
  constexpr std::string_view kTail = "mysql";
  if (base.size() <= kTail.size() + 1 || !EqualNoCase(base.substr(base.size() - kTail.size()), kTail))
    return {};
  base.remove_suffix(kTail.size());
  // A doubled backslash in front of the tail goes whole.
  while (!base.empty() && IsSeparator(base.back())) base.remove_suffix(1);
  return std::string(base);
}

}  // namespace tarn
