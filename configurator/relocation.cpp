#include "configurator/relocation.h"

#include <optional>

#include "core/apache_config.h"
#include "core/mysql_options.h"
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
