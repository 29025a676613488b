#include "core/apache_config.h"

#include <iterator>
#include <optional>

#include "core/environment.h"
#include "core/fileio.h"
#include "core/folder_list.h"
#include "core/lines.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

using namespace std::string_view_literals;

namespace {

// Apache's nesting limit for included files.
constexpr size_t kMaxIncludeDepth = 128;
// Folders read whole are read this deep at most: a junction that leads back up would make
// that endless.
constexpr size_t kMaxFolderDepth = 16;
// Files that include each other by wildcards are read again down every chain of includes;
// past this many readings Apache would long have refused the configuration.
constexpr size_t kMaxFilesRead = 1024;

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

void SplitWords(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  for (ApacheWord& word : SplitApacheWords(line)) words.push_back(std::move(word.text));
}

std::string WithBackslashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

bool HasDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// A folder with backslashes, without a final one; a drive-relative one ("/old/tw") on the
// drive of `drive` when it has one.
std::string FolderForm(std::string_view path, std::string_view drive) {
  std::string folder = WithBackslashes(path);
  const bool driveRelative = !folder.empty() && folder[0] == '\\' && folder.compare(0, 2, "\\\\");
  if (driveRelative && HasDrive(drive)) folder.insert(0, drive.substr(0, 2));
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

// Whether `path` begins with the folder `prefix`, letters in either case; `rest` is what
// follows its separator.
bool UnderFolder(std::string_view path, std::string_view prefix, std::string_view& rest) {
  if (prefix.empty() || path.size() <= prefix.size() || path[prefix.size()] != '\\' ||
      !EqualNoCase(path.substr(0, prefix.size()), prefix))
    return false;
  rest = path.substr(prefix.size() + 1);
  return true;
}

// A folder's entries sorted as Apache sorts them, byte by byte by name; a folder's ends in a
// backslash, which does not take part in the order.
std::vector<std::string> SortedEntries(const std::string& folder) {
  std::vector<std::string> entries = FolderEntries(folder);
  const auto name = [](const std::string& entry) {
    return std::string_view(entry).substr(0, entry.size() - (entry.back() == '\\'));
  };
  for (size_t i = 1; i < entries.size(); ++i)
    for (size_t j = i; j > 0 && name(entries[j]) < name(entries[j - 1]); --j)
      entries[j].swap(entries[j - 1]);
  return entries;
}

// The modules a Windows build of Apache has built in, by module and by source name.
constexpr std::string_view kBuiltInModules[] = {
    "core_module", "core.c",      "win32_module", "mod_win32.c",  "mpm_winnt_module",
    "mpm_winnt.c", "http_module", "http_core.c",  "so_module",    "mod_so.c"};

}  // namespace

std::vector<ApacheWord> SplitApacheWords(std::string_view line) {
  std::vector<ApacheWord> words;
  size_t at = 0;
  for (;;) {
    while (at < line.size() && IsSpace(line[at])) ++at;
    if (at == line.size()) return words;
    ApacheWord& word = words.emplace_back();
    word.begin = at;
    word.quote = line[at] == '"' || line[at] == '\'' ? line[at] : 0;
    at += word.quote != 0;
    while (at < line.size() && (word.quote ? line[at] != word.quote : !IsSpace(line[at]))) {
      // "\\" is one backslash everywhere, and an escaped quote one quote inside its quotes.
      if (line[at] == '\\' && at + 1 < line.size() &&
          (line[at + 1] == '\\' || (word.quote && line[at + 1] == word.quote)))
        ++at;
      word.text += line[at++];
    }
    at += word.quote != 0 && at < line.size();
    word.end = at;
  }
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name.front() == '.' && (pattern.empty() || pattern.front() != '.'))
    return false;
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    const char want = p < pattern.size() ? pattern[p] : '\0';
    const char c = LowerAsciiChar(name[n]);
    bool step = false;
    if (want == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (want == '?') {
      step = true;
    } else if (want == '[') {
      size_t q = p + 1;
      const bool negated = q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^');
      if (negated) ++q;
      bool found = false;
      const size_t first = q;
      while (q < pattern.size() && (pattern[q] != ']' || q == first)) {
        const bool range = q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']';
        const char high = LowerAsciiChar(pattern[range ? q + 2 : q]);
        found = found || (c >= LowerAsciiChar(pattern[q]) && c <= high);
        q += range ? 3 : 1;
      }
      if (q < pattern.size() && found != negated) {
        step = true;
        p = q;  // on the closing bracket; the step below moves past it
      }
    } else if (p < pattern.size() && LowerAsciiChar(want) == c) {
      step = true;
    }
    if (step) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

ApacheConfigReader::ApacheConfigReader(const std::string& appDir, Sections sections)
    : sections_(sections), bundle_(FolderForm(appDir, {})) {
  modules_.assign(std::begin(kBuiltInModules), std::end(kBuiltInModules));
}

void ApacheConfigReader::AlsoTheBundle(const std::string& folder) {
  alsoBundle_.push_back(FolderForm(folder, bundle_));
}

const ApacheConfigReader::Define* ApacheConfigReader::FindDefine(std::string_view name,
                                                               bool anyCase) const {
  for (const Define& define : defines_)
    if (anyCase ? EqualNoCase(define.name, name) : define.name == name) return &define;
  return nullptr;
}

std::optional<std::string> ApacheConfigReader::Defined(std::string_view name) const {
  if (const Define* define = FindDefine(name, true)) return define->value;
  return std::nullopt;
}

void ApacheConfigReader::ReadText(std::string_view text, const std::string& file) {
  // The sections open now, and the depth of the outermost one whose lines do not count (0
  // while they all count): a section inside one that does not count, does not either.
  size_t depth = 0, inactiveFrom = 0;
  std::string line;
  std::vector<std::string> words;
  // A mark at the start is no part of Apache's first line: that line is no directive then.
  const bool marked = skipMark_ && text.substr(0, kUtf8Bom.size()) == kUtf8Bom;
  LineReader lines(text, marked ? kUtf8Bom.size() : 0);
  size_t number = 0, first = 0;
  for (LineSpan span; lines.Next(span);) {
    ++number;
    if (line.empty()) first = number;
    // A backslash that ends a line joins the next one to it, the blanks that begin it kept; a
    // blank behind the backslash ends the line as any other.
    const std::string_view part = lines.Text(span);
    const bool continued = !part.empty() && part.back() == '\\' && span.HasBreak();
    line.append(part.data(), part.size() - continued);
    if (continued) continue;
    line = std::string(TrimControl(line));
    // ${NAME} replaced, as Apache does on every line it reads: by a Define of the name in any
    // case, else by the environment Apache gets, which is this program's; else it stays.
    for (size_t open = line.find("${"); open != std::string::npos;
         open = line.find("${", open)) {
      const size_t close = line.find('}', open);
      if (close == std::string::npos) break;
      const std::string name = line.substr(open + 2, close - open - 2);
      const Define* define = FindDefine(name, true);
      std::optional<std::string> value;
      if (define) {
        value = define->value;
      } else if (!name.empty()) {
        value = EnvironmentVariable(name);
      }
      if (!value) {
        open = close;
        continue;
      }
      line.replace(open, close + 1 - open, *value);
      open += value->size();
    }
    const bool counts = inactiveFrom == 0 || sections_ == Sections::All;
    if (line.empty() || line[0] == '#') {
    } else if (line[0] != '<') {
      SplitWords(line, words);
      if (counts) Directive(words, file, first);
    } else if (line.size() > 1 && line[1] == '/') {
      if (depth == inactiveFrom) inactiveFrom = 0;
      if (depth > 0) --depth;
    } else {
      ++depth;
      const std::string_view inner = std::string_view(line).substr(1);
      SplitWords(inner.substr(0, inner.rfind('>')), words);
      if (inactiveFrom == 0 && !SectionHolds(words)) inactiveFrom = depth;
    }
    line.clear();
  }
}

// Only IfModule and IfDefine are judged; "!" turns either round.
bool ApacheConfigReader::SectionHolds(const std::vector<std::string>& words) const {
  if (words.size() < 2) return true;
  const bool negated = words[1][0] == '!';
  const std::string_view name = std::string_view(words[1]).substr(negated);
  if (EqualNoCase(words[0], "IfModule"sv)) {
    bool loaded = false;
    for (const std::string& module : modules_) loaded = loaded || EqualNoCase(module, name);
    return loaded != negated;
  }
  // IfDefine compares names case by case, unlike ${NAME}.
  if (EqualNoCase(words[0], "IfDefine"sv)) return (FindDefine(name, false) != nullptr) != negated;
  return true;
}

void ApacheConfigReader::Directive(const std::vector<std::string>& words,
                                   const std::string& file, size_t line) {
  if (words.empty()) return;
  const std::vector<std::string> args(words.begin() + 1, words.end());
  const ApacheDirective directive{words[0], args, file, line};
  const std::string_view name = words[0], first = directive.Arg(0);
  if (visit_) visit_(directive);
  if (EqualNoCase(name, "LoadModule"sv)) {
    // Known by its name (ssl_module) and by its source's (mod_ssl.c, from modules/mod_ssl.so).
    modules_.emplace_back(first);
    std::string_view source = directive.Arg(1);
    source = source.substr(source.find_last_of("/\\") + 1);
    if (!source.empty()) modules_.emplace_back(std::string(source.substr(0, source.rfind('.'))) + ".c");
  } else if (EqualNoCase(name, "Define"sv) || EqualNoCase(name, "UnDefine"sv)) {
    // A Define given again, in any case, takes the new value; the old one goes in either case.
    for (auto it = defines_.begin(); it != defines_.end(); ++it)
      if (EqualNoCase(it->name, first)) {
        defines_.erase(it);
        break;
      }
    if (EqualNoCase(name, "Define"sv) && !first.empty())
      defines_.push_back({std::string(first), std::string(directive.Arg(1))});
  } else if (EqualNoCase(name, "ServerRoot"sv)) {
    serverRoot_ = first;
  } else if (EqualNoCase(name, "Include"sv) || EqualNoCase(name, "IncludeOptional"sv)) {
    Include(first);
  }
}

// The path of the bundle's folder that `path` names, relative to it and with backslashes;
// empty where it names none.
std::string ApacheConfigReader::BundlePath(std::string_view pattern) const {
  std::string path = WithBackslashes(pattern);
  if ((!path.empty() && path.front() == '\\') || HasDrive(path)) {
    const std::string full = FolderForm(path, bundle_);
    std::string_view rest;
    bool under = UnderFolder(full, bundle_, rest) ||
                 UnderFolder(full, FolderForm(serverRoot_, bundle_), rest);
    for (const std::string& folder : alsoBundle_) under = under || UnderFolder(full, folder, rest);
    if (!under) return {};
    path = std::string(rest);
  }
  const std::string_view relative = path;
  // "." and ".." resolved; one that would leave the bundle leaves the whole pattern.
  std::string parts;
  for (size_t at = 0; at <= relative.size();) {
    size_t end = relative.find('\\', at);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return {};
      const size_t cut = parts.rfind('\\');
      parts.resize(cut == std::string::npos ? 0 : cut);
      continue;
    }
    if (!parts.empty()) parts += '\\';
    parts.append(part);
  }
  return parts;
}

void ApacheConfigReader::Include(std::string_view pattern) {
  if (bundle_.empty()) return;
  const std::string parts = BundlePath(pattern);
  if (parts.empty()) return;
  std::string folder = bundle_ + '\\';
  Expand(folder, parts, 0, false);
}

// Reads the files that `parts` (separated by backslashes) name under the folder `path` (ending
// in a backslash, and so again on return): a wildcard part matches folders on the way and files
// or folders at the end, in name order; a plain last part is a file or a folder. A folder is
// read whole (no parts left), its subfolders too, in name order.
void ApacheConfigReader::Expand(std::string& path, std::string_view parts, size_t depth,
                                bool wholeFolder) {
  const size_t length = path.size();
  const size_t separator = parts.find('\\');
  const bool last = separator == std::string_view::npos;
  const std::string_view part = parts.substr(0, separator);
  const std::string_view after = last ? std::string_view() : parts.substr(separator + 1);
  if (!part.empty() && part.find_first_of("*?[") == std::string_view::npos) {
    path.append(part);
    if (last && FileExists(path)) {
      ReadIncluded(path, false);
    } else {
      Expand(path.append(1, '\\'), after, depth, wholeFolder);
    }
  } else if (depth < kMaxFolderDepth) {
    for (const std::string& entry : SortedEntries(path)) {
      const bool isFolder = entry.back() == '\\';
      const std::string_view name = std::string_view(entry).substr(0, entry.size() - isFolder);
      if (!part.empty() && !MatchesPattern(part, name)) continue;
      path.resize(length);
      path.append(entry);
      if (!isFolder) {
        if (last) ReadIncluded(path, part.empty() || MatchesPattern(part, std::string(name) + ".bak"));
      } else {
        // A folder the last part matches is read whole, as Apache reads a folder it is given.
        Expand(path, after, depth + (part.empty() || last), true);
      }
    }
  }
  path.resize(length);
}

void ApacheConfigReader::ReadIncluded(const std::string& path, bool bakRead) {
  bool known = false;
  for (IncludedFile& file : included_) {
    if (!SamePath(file.path, path)) continue;
    file.bakRead = file.bakRead || bakRead;
    known = true;
  }
  // The file the reading began with is no included one, though an Include may name it too.
  if (!known && !reading_.empty() && SamePath(reading_.front(), path)) return;
  if (!known) included_.push_back({path, bakRead});
  // What any configuration could read needs each file once.
  if (!known || sections_ == Sections::Obeyed) ReadFile(path);
}

void ApacheConfigReader::ReadFile(const std::string& path) {
  const std::string file = WithBackslashes(path);
  for (const std::string& open : reading_)
    if (SamePath(open, file)) return;
  std::string text;
  if (reading_.size() >= kMaxIncludeDepth || filesRead_ >= kMaxFilesRead ||
      !ReadWholeFile(path, text))
    return;
  ++filesRead_;
  reading_.push_back(file);
  ReadText(text, path);
  reading_.pop_back();
}

}  // namespace tarn
