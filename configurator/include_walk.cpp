/*
 * Reads the text of Apache and MySQL configuration line by line to find the folder the bundle
 * stood in, and turns Include patterns into files on disk. ExpandInclude first resolves a pattern
 * with PathInBundle, then lists one folder through ApplySystem, tests its names with WildcardMatch
 * and calls itself for the path parts still to come. Nothing is kept between calls: files gather
 * in the caller's vector, in the order they are found.
 */
#include "configurator/include_walk.h"

#include <optional>

#include "configurator/apply_system.h"
#include "configurator/relocation.h"
#include "core/fileio.h"
#include "core/lines.h"
#include "core/profile.h"
#include "core/text.h"

namespace tarn {

namespace {

// Without the cast, bytes of 128 and above, as in UTF-8 text, could compare as negative and pass
// for blanks.
bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The first argument of a directive line whose first word is name (in any case), quotes
// removed; nothing when the line is another.
std::optional<std::string> DirectiveArgument(std::string_view line, std::string_view name) {
  const std::string_view trimmed = TrimControl(line);
  // The size test comes first so that the character after the name exists; a directive without an
  // argument therefore counts as no match.
  if (trimmed.size() <= name.size() || !EqualNoCase(trimmed.substr(0, name.size()), name) ||
      !IsControl(trimmed[name.size()]))
    return std::nullopt;
  std::string_view rest = TrimControl(trimmed.substr(name.size()));
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    // With no closing quote, find gives npos and the rest of the line is taken.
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
    // Each section header decides anew, so a section that appears twice is read in both places.
    if (p.kind == Kind::Section) wanted = SamePath(p.name, section);
    if (!wanted || p.kind != Kind::Entry || !SamePath(p.name, key)) continue;
    std::string_view v = TrimBlanks(text.substr(p.valueAt));
    // The size test keeps a value of one lone quote character from being taken for a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    value = std::string(v);
  }
  return value;
}

// Adds everything below folder, whose path must end in a backslash. An entry that ends in one is a
// subfolder, so folder + name already has the form the next level needs. The depth limit bounds
// the recursion even where folders link back to themselves.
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

}  // namespace

// Both words must match in exact case, unlike the names DirectiveArgument looks for. "Define
// SRVROOT2 x" is refused, because a blank or the end of the line must follow the name.
bool DefinesSrvRoot(std::string_view trimmed) {
  constexpr std::string_view kDefine = "Define", kName = "SRVROOT";
  if (!StartsWith(trimmed, kDefine)) return false;
  std::string_view rest = trimmed.substr(kDefine.size());
  if (rest.empty() || !IsControl(rest.front())) return false;
  rest = TrimControl(rest);
  return StartsWith(rest, kName) && (rest.size() == kName.size() || IsControl(rest[kName.size()]));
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
  // Done after the loop so that a Define below the ServerRoot line counts too. A ServerRoot of
  // "${SRVROOT}" alone becomes empty when nothing defines it, and the next source is tried.
  serverRoot = ReplaceAll(serverRoot, "${SRVROOT}", srvRoot);
  if (!serverRoot.empty()) return serverRoot;
  if (!srvRoot.empty()) return srvRoot;
  std::string base = IniValue(myIni, "mysqld", "basedir");
  while (!base.empty() && IsSeparator(base.back())) base.pop_back();
  constexpr std::string_view kTail = "mysql";
  if (base.size() <= kTail.size() + 1 || !EqualNoCase(std::string_view(base).substr(base.size() - kTail.size()), kTail))
    return {};
  // For "C:/tarn/mysql/" the last separator is already gone; cutting five characters leaves
  // "C:/tarn/", and the loop below makes it "C:/tarn".
  base.resize(base.size() - kTail.size());
  // A doubled backslash in front of the tail goes whole.
  while (!base.empty() && IsSeparator(base.back())) base.pop_back();
  return base;
}

std::vector<std::string> IncludedPatterns(std::string_view conf, const std::string& newRoot) {
  std::vector<std::string> patterns;
  LineReader lines(conf, FirstLineStart(conf));
  for (std::string_view text; lines.Next(text);) {
    std::optional<std::string> path = DirectiveArgument(text, "Include");
    // The first try fails on an IncludeOptional line, since DirectiveArgument wants a blank right
    // after the name.
    if (!path) path = DirectiveArgument(text, "IncludeOptional");
    if (path && !path->empty()) patterns.push_back(ReplaceAll(*path, "${SRVROOT}", newRoot));
  }
  return patterns;
}

std::string PathInBundle(const std::string& path, const std::string& appDir) {
  std::string full;
  const bool hasDrive = path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
  if (hasDrive || (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])))
    full = path;
  else if (!path.empty() && IsSeparator(path[0]))
    full = (appDir.size() >= 2 && appDir[1] == ':' ? appDir.substr(0, 2) : std::string()) + path;
  else
    full = appDir + path;
  RootForm form = RootFormOf(full);
  // Each ".." takes away the part before it and is dropped at the top. This must precede the
  // comparison with the bundle, or "C:\tarn\..\other" would pass as lying inside "C:\tarn".
  std::vector<std::string> parts;
  for (const std::string& part : form.parts) {
    if (part != "..")
      parts.push_back(part);
    else if (!parts.empty())
      parts.pop_back();
  }
  form.parts = parts;
  const RootForm bundle = RootFormOf(appDir);
  // More parts than the bundle has are required, so the bundle's own folder gives an empty result
  // too.
  if (form.share != bundle.share || LowerAsciiChar(form.drive) != LowerAsciiChar(bundle.drive) ||
      form.parts.size() <= bundle.parts.size())
    return {};
  // Whole parts are compared, so "C:\tarn2\x" is not inside "C:\tarn".
  for (size_t i = 0; i < bundle.parts.size(); ++i)
    if (!EqualNoCase(form.parts[i], bundle.parts[i])) return {};
  return Spelled(form, true, Sep::Back);
}

// Remembers only the latest "*": on a mismatch that star takes one more character and matching
// resumes behind it. For "*.conf" and "a.b.conf" the star grows from nothing to "a.b" before the
// rest fits.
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
      // A "]" in this first place is a member of the class, not its end.
      const size_t classStart = q;
      while (q < pattern.size() && (pattern[q] != ']' || q == classStart)) {
        char lo = pattern[q], hi = lo;
        // A "-" just before the closing bracket is an ordinary character: "[a-]" holds "a" and
        // "-".
        if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
          hi = pattern[q + 2];
          q += 2;
        }
        const char c = LowerAsciiChar(name[n]);
        if (LowerAsciiChar(lo) <= c && c <= LowerAsciiChar(hi)) matched = true;
        ++q;
      }
      // A class that is never closed matches nothing.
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

void ExpandInclude(const std::string& pattern, const std::string& appDir,
                   const ApplySystem& system, std::vector<IncludedFile>& files, int depth) {
  const std::string full = PathInBundle(pattern, appDir);
  if (full.empty() || depth > 16) return;
  // Without a wildcard the path names one file, or a folder taken with all its subfolders.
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
  // For "C:\tarn\conf\*\x.conf" folder is "C:\tarn\conf\", part is "*" and rest is "\x.conf". When
  // the wildcard is in the last part, partEnd is npos and substr stops at the end of the string.
  const std::string part = full.substr(slash + 1, partEnd - slash - 1);
  const std::string rest = partEnd == std::string::npos ? std::string() : full.substr(partEnd);
  for (const std::string& name : system.EntriesOf(folder)) {
    const bool isFolder = !name.empty() && name.back() == '\\';
    const std::string bare = isFolder ? name.substr(0, name.size() - 1) : name;
    // A leading dot is matched only by a dot, as Apache asks of its pattern matching.
    if (bare.empty() || (bare[0] == '.' && part[0] != '.') || !WildcardMatch(part, bare))
      continue;
    if (!rest.empty()) {
      // A file cannot have parts below it, so only folders are followed; rest may hold further
      // wildcards, which the next call expands.
      if (isFolder) ExpandInclude(folder + bare + rest, appDir, system, files, depth + 1);
    } else if (isFolder) {
      AddFolder(folder + name, system, files, 0);
    } else {
      // For "a.conf", the part "*" also matches "a.conf.bak" and gives true, while "*.conf" gives
      // false.
      files.push_back({folder + bare, WildcardMatch(part, bare + ".bak")});
    }
  }
}

}  // namespace tarn
