#include "core/ports.h"

#include <iterator>
#include <optional>
#include <string_view>

#include "core/fileio.h"
#include "core/folder_list.h"
#include "core/text.h"

namespace tarn {

using namespace std::string_view_literals;

namespace {

constexpr uint16_t kApacheDefaultPort = 80;
constexpr uint16_t kMySqlDefaultPort = 3306;
constexpr uint32_t kSystemPid = 4;

// The line that starts at `at`, trimmed, and `at` moved behind its line break. Lines end at LF;
// a CR, before it or anywhere in the line, separates words as a blank does.
std::string_view NextLine(std::string_view text, size_t& at) {
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = TrimBlanksAndLineBreaks(text.substr(at, end - at));
  at = end + 1;
  return line;
}

bool IsSpace(char c) { return IsBlank(c) || IsLineBreak(c); }

// The first words of a line as Apache splits a directive's arguments: at blanks, a word in
// quotes ("C:/Program Files/x.conf") taken whole and without them. Words not there are empty.
using Words = std::string_view[3];
void SplitWords(std::string_view line, Words& words) {
  size_t at = 0;
  for (std::string_view& word : words) {
    while (at < line.size() && IsSpace(line[at])) ++at;
    const char quote = at < line.size() && (line[at] == '"' || line[at] == '\'') ? line[at] : 0;
    const size_t start = at += quote != 0;
    while (at < line.size() && (quote ? line[at] != quote : !IsSpace(line[at]))) ++at;
    word = std::string_view(line.data() + start, at - start);
    at += quote != 0;
  }
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    return text.substr(1, text.size() - 2);
  return text;
}

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The value of 1 to maxDigits digits of the base (10 or 16); -1 for anything else.
long NumberOf(std::string_view digits, unsigned base, size_t maxDigits) {
  if (digits.empty() || digits.size() > maxDigits) return -1;
  long value = 0;
  for (char c : digits) {
    c = LowerChar(c);
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    if (digit >= static_cast<int>(base)) return -1;
    value = value * base + digit;
  }
  return value;
}

// 1..65535 written in digits only; 0 for anything else.
uint16_t PortNumber(std::string_view digits) {
  const long value = NumberOf(digits, 10, 5);
  return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

// Dotted IPv4, written into four bytes.
bool ParseIpv4(std::string_view text, uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    const size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    const long octet = NumberOf(text.substr(0, dot), 10, 3);
    if (octet < 0 || octet > 255) return false;
    out[i] = static_cast<uint8_t>(octet);
    text = i < 3 ? text.substr(dot + 1) : std::string_view();
  }
  return true;
}

// Colon-separated groups of up to four hex digits, the last of which may be dotted IPv4, with
// at most one "::" for the zero groups it leaves out.
bool ParseIpv6(std::string_view text, uint8_t* out) {
  text = text.substr(0, text.find('%'));  // "fe80::1%4": the zone does not change the address
  uint8_t read[16] = {};
  size_t count = 0;   // bytes read
  size_t gap = 16;    // where "::" stands, in bytes read before it; 16 for none
  size_t at = 0;
  if (text.substr(0, 2) == "::"sv) {
    gap = 0;
    at = 2;
  }
  while (at < text.size()) {
    size_t end = text.find(':', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view group = text.substr(at, end - at);
    if (end == text.size() && group.find('.') != std::string_view::npos) {
      if (count > 12 || !ParseIpv4(group, read + count)) return false;
      count += 4;
      break;
    }
    const long value = NumberOf(group, 16, 4);
    if (value < 0 || count == 16) return false;
    read[count++] = static_cast<uint8_t>(value >> 8);
    read[count++] = static_cast<uint8_t>(value);
    if (end == text.size()) break;
    at = end + 1;
    if (at < text.size() && text[at] == ':') {
      if (gap != 16) return false;
      gap = count;
      ++at;
    } else if (at == text.size()) {
      return false;  // a single colon at the end
    }
  }
  if (gap == 16 ? count != 16 : count > 14) return false;
  // The groups after the gap go to the end, zeros between.
  for (size_t i = 0; i < 16; ++i) out[i] = 0;
  for (size_t i = 0; i < count; ++i) out[i < gap ? i : 16 - count + i] = read[i];
  return true;
}

// An IPv4 address mapped into IPv6 (::ffff:a.b.c.d) is compared as the IPv4 address it is.
IpAddress Unmapped(const IpAddress& address) {
  if (address.family != IpFamily::V6) return address;
  for (size_t i = 0; i < 12; ++i)
    if (address.bytes[i] != (i < 10 ? 0 : 0xFF)) return address;
  return Ipv4(address.bytes[12], address.bytes[13], address.bytes[14], address.bytes[15]);
}

void AddOnce(std::vector<ListenEndpoint>& listens, const ListenEndpoint& endpoint) {
  for (const ListenEndpoint& listen : listens)
    if (listen == endpoint) return;
  listens.push_back(endpoint);
}

// The reader keeps its few short lists in one string each, an entry a line of a name, a tab
// and a value (empty where the list needs none): names and paths hold no tab, values no line
// break. Where the value of `name` begins in the list, or npos.
size_t ValueAt(std::string_view list, std::string_view name, bool anyCase) {
  for (size_t at = 0; at < list.size();) {
    const size_t tab = list.find('\t', at);
    const std::string_view entry = list.substr(at, tab - at);
    at = list.find('\n', tab) + 1;
    if (anyCase ? SamePath(entry, name) : entry == name) return tab + 1;
  }
  return std::string_view::npos;
}

// Whether a my.ini section is read by the server: [mysqld], [server], [mariadb], and the ones
// for a version ([mysqld-8.0], [mariadb-10.6]), which one this bundle's server is not being
// known here.
bool IsServerSection(std::string_view name) {
  const size_t dash = name.find('-');
  if (dash != std::string_view::npos &&
      (dash + 1 == name.size() ||
       name.find_first_not_of("0123456789.", dash + 1) != std::string_view::npos))
    return false;
  return ValueAt("mysqld\t\nserver\t\nmariadb\t\n"sv, name.substr(0, dash), true) !=
         std::string_view::npos;
}

// Whether a my.ini key is the option `name` (lower case, with dashes) as the server compares
// them: letters in either case, dashes and underscores the same.
bool IsOption(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if ((key[i] == '_' ? '-' : LowerChar(key[i])) != name[i]) return false;
  return true;
}

// Apache takes either separator; the reading compares with backslashes only.
std::string WithBackslashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// Apache's shell-style match of one name, as its Include expands a pattern: "*", "?" and
// "[a-z]" ("[!...]" or "[^...]" for the other characters), letters in either case, and a
// leading full stop only where the pattern writes one.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name.front() == '.' && (pattern.empty() || pattern.front() != '.'))
    return false;
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    const char want = p < pattern.size() ? pattern[p] : '\0';
    const char c = LowerChar(name[n]);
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
        const char high = LowerChar(pattern[range ? q + 2 : q]);
        found = found || (c >= LowerChar(pattern[q]) && c <= high);
        q += range ? 3 : 1;
      }
      if (q < pattern.size() && found != negated) {
        step = true;
        p = q;  // on the closing bracket; the step below moves past it
      }
    } else if (p < pattern.size() && LowerChar(want) == c) {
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

// A folder's entries sorted as Apache sorts them, byte by byte by name; a folder's ends in a
// backslash, which does not take part in the order. Folders hold few files: an insertion sort.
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

// Apache's nesting limit for included files.
constexpr size_t kMaxIncludeDepth = 128;
// Folders read whole are read this deep at most.
constexpr size_t kMaxFolderDepth = 16;

// Whether `path` begins with the folder `prefix` (no final separator), letters in either case;
// `rest` is what follows its separator.
bool UnderFolder(std::string_view path, std::string_view prefix, std::string_view& rest) {
  if (prefix.empty() || path.size() <= prefix.size() || path[prefix.size()] != '\\' ||
      !SamePath(path.substr(0, prefix.size()), prefix))
    return false;
  rest = path.substr(prefix.size() + 1);
  return true;
}

void AddEntry(std::string& list, std::string_view name, std::string_view value = {}) {
  list.append(name).append(1, '\t').append(value).append(1, '\n');
}

// What of a bundle's Apache configuration decides where it listens: the Listen lines of
// httpd.conf and of the files it includes, in the sections whose conditions hold as Apache
// reads them, top to bottom.
class ApacheConfigReader {
 public:
  // appDir: the bundle's folder, ending in its separator; empty to follow no include.
  explicit ApacheConfigReader(const std::string& appDir) : bundle_(WithBackslashes(appDir)) {
    if (!bundle_.empty()) bundle_.pop_back();
  }

  void ReadText(std::string_view text);
  void ReadFile(const std::string& path);
  std::vector<ListenEndpoint> Listens() {
    const ListenEndpoint everyAddress{IpAddress{}, kApacheDefaultPort};
    if (listens_.empty()) listens_.push_back(everyAddress);
    return std::move(listens_);
  }

 private:
  void Directive(const Words& words);
  void Include(std::string_view pattern);
  void Expand(std::string& path, std::string_view parts, size_t depth);
  // A Define's value; npos for a name not defined.
  size_t DefineAt(std::string_view name) const { return ValueAt(defines_, name, false); }

  std::string bundle_;  // the bundle's folder with backslashes, without the final one
  std::string serverRoot_;  // as ServerRoot writes it, with backslashes, without a final one
  // The modules the MPM and core of a Windows build have built in, then those loaded.
  std::string modules_ =
      "core_module\t\ncore.c\t\nwin32_module\t\nmod_win32.c\t\nmpm_winnt_module\t\n"
      "mpm_winnt.c\t\nhttp_module\t\nhttp_core.c\t\nso_module\t\nmod_so.c\t\n";
  std::string defines_;  // each name with its value
  std::string reading_;  // the files open now, outermost first: no file twice
  size_t nesting_ = 0;   // how many
  std::vector<ListenEndpoint> listens_;
};

void ApacheConfigReader::ReadText(std::string_view text) {
  // The sections open now, and the depth of the outermost one whose lines do not count (0
  // while they all count): a section inside one that does not count, does not either.
  size_t depth = 0, inactiveFrom = 0;
  std::string line;
  for (size_t at = 0; at < text.size();) {
    const std::string_view part = NextLine(text, at);
    // A backslash at the end of a line continues it on the next.
    const bool continued = !part.empty() && part.back() == '\\' && at < text.size();
    line.append(part.data(), part.size() - continued);
    if (continued) continue;
    // ${NAME} of a Define replaced by its value, as Apache does on every line it reads.
    for (size_t open = line.find("${"); open != std::string::npos;
         open = line.find("${", open)) {
      const size_t close = line.find('}', open);
      if (close == std::string::npos) break;
      const size_t value = DefineAt(std::string_view(line).substr(open + 2, close - open - 2));
      if (value == std::string_view::npos) {
        open = close;
        continue;
      }
      const size_t length = defines_.find('\n', value) - value;
      line.replace(open, close + 1 - open, defines_, value, length);
      open += length;
    }
    Words words;
    if (line.empty() || line[0] == '#') {
    } else if (line[0] != '<') {
      SplitWords(line, words);
      if (inactiveFrom == 0) Directive(words);
    } else if (line.size() > 1 && line[1] == '/') {
      if (depth == inactiveFrom) inactiveFrom = 0;
      if (depth > 0) --depth;
    } else {
      ++depth;
      const std::string_view inner(line.data() + 1, line.size() - 1);
      SplitWords(inner.substr(0, inner.rfind('>')), words);
      // Only IfModule and IfDefine are judged; "!" turns either round.
      bool negated = !words[1].empty() && words[1][0] == '!';
      const std::string_view name = words[1].substr(negated);
      bool holds = true;
      if (SamePath(words[0], "IfModule"sv)) {
        holds = ValueAt(modules_, name, true) != std::string::npos;
      } else if (SamePath(words[0], "IfDefine"sv)) {
        holds = DefineAt(name) != std::string::npos;
      } else {
        negated = false;
      }
      if (inactiveFrom == 0 && holds == negated) inactiveFrom = depth;
    }
    line.clear();
  }
}

void ApacheConfigReader::Directive(const Words& words) {
  const std::string_view first = words[1];
  static constexpr std::string_view kNames[] = {"Listen",   "LoadModule", "Define",         "UnDefine",
                                           "ServerRoot", "Include",  "IncludeOptional"};
  size_t which = 0;
  while (which < std::size(kNames) && !SamePath(words[0], kNames[which])) ++which;
  switch (which) {
    case 0:
      if (const std::optional<ListenEndpoint> endpoint = ParseListenArgument(first))
        AddOnce(listens_, *endpoint);
      break;
    case 1: {
      // Known by its name (ssl_module) and by its source's (mod_ssl.c, from modules/mod_ssl.so).
      AddEntry(modules_, first);
      std::string_view file = words[2];
      file = file.substr(file.find_last_of("/\\") + 1);
      if (!file.empty()) modules_.append(file.substr(0, file.rfind('.'))).append(".c\t\n");
      break;
    }
    case 2:
    case 3: {
      // A Define given again takes the new value; the old entry goes in either case.
      const size_t value = DefineAt(first);
      if (value != std::string::npos) {
        const size_t start = value - 1 - first.size();
        defines_.erase(start, defines_.find('\n', value) + 1 - start);
      }
      if (which == 2 && !first.empty()) AddEntry(defines_, first, words[2]);
      break;
    }
    case 4:
      serverRoot_ = WithBackslashes(first);
      while (!serverRoot_.empty() && serverRoot_.back() == '\\') serverRoot_.pop_back();
      break;
    case 5:
    case 6:
      Include(first);
      break;
  }
}

// Included are only files of the bundle: a relative pattern is taken from the bundle's folder,
// as Apache takes it from ServerRoot, which ravelto sets to that folder; an absolute one only
// where it lies under ServerRoot (a bundle not yet relocated after a move: at its place in the
// bundle) or under the bundle's folder.
void ApacheConfigReader::Include(std::string_view pattern) {
  if (bundle_.empty()) return;
  const std::string path = WithBackslashes(pattern);
  std::string_view relative = path;
  std::string parts;  // from the bundle's folder, separated by backslashes
  const bool absolute =
      (!path.empty() && path.front() == '\\') || (path.size() >= 2 && path[1] == ':');
  if (absolute && !UnderFolder(path, serverRoot_, relative) &&
      !UnderFolder(path, bundle_, relative))
    return;
  // "." and ".." resolved; one that would leave the bundle leaves the whole pattern.
  for (size_t at = 0; at <= relative.size();) {
    size_t end = relative.find('\\', at);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return;
      const size_t cut = parts.rfind('\\');
      parts.resize(cut == std::string::npos ? 0 : cut);
      continue;
    }
    if (!parts.empty()) parts += '\\';
    parts.append(part);
  }
  std::string folder = bundle_;
  folder += '\\';
  if (!parts.empty()) Expand(folder, parts, 0);
}

// Reads the files that `parts` (separated by backslashes) name under the folder `path` (ending
// in a backslash, and so again on return): a wildcard part matches folders on the way and files
// or folders at the end, in name order; a plain last part is a file or a folder. A folder is read whole (no
// parts left), its subfolders too, in name order; a junction that leads back up would make that
// endless: the depth is bounded.
void ApacheConfigReader::Expand(std::string& path, std::string_view parts, size_t depth) {
  const size_t length = path.size();
  const size_t separator = parts.find('\\');
  const bool last = separator == std::string_view::npos;
  const std::string_view part = parts.substr(0, separator);
  const std::string_view after = last ? std::string_view() : parts.substr(separator + 1);
  if (!part.empty() && part.find_first_of("*?[") == std::string_view::npos) {
    path.append(part);
    if (last && FileExists(path)) {
      ReadFile(path);
    } else {
      Expand(path.append(1, '\\'), after, depth);
    }
  } else if (depth < kMaxFolderDepth) {
    for (const std::string& entry : SortedEntries(path)) {
      const bool isFolder = entry.back() == '\\';
      path.resize(length);
      path.append(entry);
      if (!part.empty() &&
          !MatchesPattern(part, std::string_view(entry).substr(0, entry.size() - isFolder)))
        continue;
      if (!isFolder) {
        if (last) ReadFile(path);
      } else {
        // A folder the last part matches is read whole, as Apache reads a folder it is given.
        Expand(path, after, depth + (part.empty() || last));
      }
    }
  }
  path.resize(length);
}

void ApacheConfigReader::ReadFile(const std::string& path) {
  std::string text;
  if (ValueAt(reading_, path, true) != std::string::npos ||
      nesting_ >= kMaxIncludeDepth || !ReadWholeFile(path, text))
    return;
  const size_t before = reading_.size();
  AddEntry(reading_, path);
  ++nesting_;
  ReadText(text);
  --nesting_;
  reading_.resize(before);
}

// Where Apache listens by the configuration of the bundle in appDir or, without one, by the one
// text given, following no include.
std::vector<ListenEndpoint> ApacheEndpoints(const std::string& appDir, std::string_view text) {
  ApacheConfigReader reader(appDir);
  if (appDir.empty()) {
    reader.ReadText(text);
  } else {
    reader.ReadFile(appDir + "apache\\conf\\httpd.conf");
  }
  return reader.Listens();
}

}  // namespace

bool IpAddress::IsWildcard() const {
  if (family == IpFamily::Any) return true;
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

IpAddress Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  IpAddress address;
  address.family = IpFamily::V4;
  address.bytes[0] = a;
  address.bytes[1] = b;
  address.bytes[2] = c;
  address.bytes[3] = d;
  return address;
}

IpAddress ParseIpAddress(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  IpAddress address;
  if (ParseIpv4(text, address.bytes.data())) {
    address.family = IpFamily::V4;
  } else if (text.find(':') != std::string_view::npos && ParseIpv6(text, address.bytes.data())) {
    address.family = IpFamily::V6;
  } else {
    address.bytes = {};
  }
  return address;
}

bool Blocks(const PortListener& listener, const ListenEndpoint& wanted) {
  if (listener.port != wanted.port) return false;
  const IpAddress held = Unmapped(listener.address);
  const IpAddress asked = Unmapped(wanted.address);
  if (held.family == IpFamily::Any || asked.family == IpFamily::Any) return true;
  if (held.family == asked.family) return held.IsWildcard() || asked.IsWildcard() || held == asked;
  // An IPv4 wildcard does not take IPv6 addresses; an IPv6 one may be dual-stack.
  return asked.family == IpFamily::V4 && held.IsWildcard();
}

std::optional<ListenEndpoint> ParseListenArgument(std::string_view arg) {
  ListenEndpoint endpoint;
  // "[::1]:80" has its port after the bracket; a bracket without one is no endpoint.
  size_t colon = arg.rfind(':');
  if (!arg.empty() && arg.front() == '[') {
    colon = arg.find("]:");
    if (colon++ == std::string_view::npos) return std::nullopt;
  }
  if (colon != std::string_view::npos) endpoint.address = ParseIpAddress(arg.substr(0, colon));
  endpoint.port = PortNumber(arg.substr(colon + 1));
  if (endpoint.port == 0) return std::nullopt;
  return endpoint;
}

std::vector<ListenEndpoint> ApacheListens(const std::string& httpdConf) {
  return ApacheEndpoints({}, httpdConf);
}

std::vector<ListenEndpoint> MySqlListens(const std::string& myIni) {
  uint16_t port = kMySqlDefaultPort;
  std::string_view bindAddress;
  bool networking = true;
  bool inServer = false;
  for (size_t at = 0; at < myIni.size();) {
    const std::string_view line = NextLine(myIni, at);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inServer = close != std::string_view::npos &&
                 IsServerSection(TrimBlanksAndLineBreaks(line.substr(1, close - 1)));
      continue;
    }
    if (!inServer) continue;
    const size_t eq = line.find('=');
    const std::string_view key = TrimBlanksAndLineBreaks(line.substr(0, eq));
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    value = Unquoted(TrimBlanksAndLineBreaks(value.substr(0, value.find_first_of("#;"))));
    if (IsOption(key, "skip-networking"sv)) {
      // A boolean option given without a value is on; 0, OFF and FALSE turn it off.
      networking = value == "0"sv || SamePath(value, "off"sv) || SamePath(value, "false"sv);
    } else if (eq == std::string_view::npos) {
    } else if (IsOption(key, "port"sv)) {
      if (const uint16_t number = PortNumber(value)) port = number;
    } else if (IsOption(key, "bind-address"sv)) {
      bindAddress = value;
    }
  }
  std::vector<ListenEndpoint> listens;
  if (!networking) return listens;  // named pipes or shared memory only: no port at all
  // "*" and "::" take every address of both families; several are separated by commas.
  for (size_t at = 0; at <= bindAddress.size();) {
    size_t end = bindAddress.find(',', at);
    if (end == std::string_view::npos) end = bindAddress.size();
    IpAddress address = ParseIpAddress(TrimBlanksAndLineBreaks(bindAddress.substr(at, end - at)));
    at = end + 1;
    if (address.family == IpFamily::V6 && address.IsWildcard()) address = IpAddress{};
    AddOnce(listens, {address, port});
  }
  return listens;
}

std::vector<ListenEndpoint> ServerListens(ServerId id, const std::string& appDir) {
  if (id == ServerId::Apache) return ApacheEndpoints(appDir, {});
  if (id == ServerId::MySql) {
    std::string text;
    ReadWholeFile(appDir + "mysql\\my.ini", text);
    return MySqlListens(text);
  }
  return {{IpAddress{}, kFtpPort}};
}

std::string PortOwnerText(uint32_t ownerPid, const TLpModuleInfoArray& processes) {
  const std::string pidText = " (PID " + std::to_string(ownerPid) + ")";
  if (ownerPid == 0) return "неизвестный процесс";
  if (ownerPid == kSystemPid) return "System" + pidText;
  for (const TLpModuleInfo& entry : processes) {
    if (entry.ProcessID != ownerPid) continue;
    // A fixed name ("UNKNOWN" and the like) is no path: the process could not be read.
    if (entry.FileName.find('\\') != std::string::npos) return entry.FileName + pidText;
    break;
  }
  return "неизвестный процесс" + pidText;
}

std::string BusyPortText(uint16_t port, const std::string& ownerText) {
  return "Порт " + std::to_string(port) + " занят: " + ownerText;
}

}  // namespace tarn
