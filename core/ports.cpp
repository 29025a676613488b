#include "core/ports.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/fileio.h"
#include "core/folder_list.h"
#include "core/text.h"

namespace tarn {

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

// The text up to the first blank or line break.
std::string_view FirstWord(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end]) && !IsLineBreak(text[end])) ++end;
  return text.substr(0, end);
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    return text.substr(1, text.size() - 2);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SamePath(a, b);
}

// 1..65535 written in digits only; 0 for anything else.
uint16_t PortNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return 0;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

// Digits only, at most 255.
std::optional<uint8_t> Octet(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

// Dotted IPv4, written into four bytes.
bool ParseIpv4(std::string_view text, uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    const size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    const std::optional<uint8_t> octet = Octet(text.substr(0, dot));
    if (!octet) return false;
    out[i] = *octet;
    text = i < 3 ? text.substr(dot + 1) : std::string_view();
  }
  return text.empty();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Colon-separated groups, the last of which may be dotted IPv4; appended as bytes.
bool ParseIpv6Groups(std::string_view text, std::vector<uint8_t>& out) {
  if (text.empty()) return true;
  for (;;) {
    const size_t colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
      uint8_t v4[4];
      if (!ParseIpv4(group, v4)) return false;
      out.insert(out.end(), v4, v4 + 4);
      return true;
    }
    if (group.empty() || group.size() > 4) return false;
    unsigned value = 0;
    for (char c : group) {
      const int digit = HexDigit(c);
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    if (colon == std::string_view::npos) return true;
    text = text.substr(colon + 1);
  }
}

bool ParseIpv6(std::string_view text, uint8_t* out) {
  const size_t scope = text.find('%');  // "fe80::1%4": the zone does not change the address
  if (scope != std::string_view::npos) text = text.substr(0, scope);
  const size_t gap = text.find("::");
  std::vector<uint8_t> head, tail;
  if (gap == std::string_view::npos) {
    if (!ParseIpv6Groups(text, head) || head.size() != 16) return false;
  } else {
    if (!ParseIpv6Groups(text.substr(0, gap), head) ||
        !ParseIpv6Groups(text.substr(gap + 2), tail) || head.size() + tail.size() > 14)
      return false;
  }
  std::fill(out, out + 16, uint8_t{0});
  std::copy(head.begin(), head.end(), out);
  std::copy(tail.begin(), tail.end(), out + 16 - tail.size());
  return true;
}

// An IPv4 address mapped into IPv6 (::ffff:a.b.c.d) is compared as the IPv4 address it is.
IpAddress Unmapped(const IpAddress& address) {
  if (address.family != IpFamily::V6) return address;
  for (size_t i = 0; i < 10; ++i)
    if (address.bytes[i] != 0) return address;
  if (address.bytes[10] != 0xFF || address.bytes[11] != 0xFF) return address;
  return Ipv4(address.bytes[12], address.bytes[13], address.bytes[14], address.bytes[15]);
}

std::string TextOfFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  return bytes;
}

// Whether a my.ini section is read by the server: [mysqld], [server], [mariadb], and the ones
// for a version ([mysqld-8.0], [mariadb-10.6]), which one this bundle's server is not being
// known here.
bool IsServerSection(std::string_view name) {
  for (std::string_view group : {"mysqld", "server", "mariadb"}) {
    if (EqualsNoCase(name, group)) return true;
    if (name.size() > group.size() + 1 && EqualsNoCase(name.substr(0, group.size()), group) &&
        name[group.size()] == '-' &&
        name.find_first_not_of("0123456789.", group.size() + 1) == std::string_view::npos)
      return true;
  }
  return false;
}

// An option's name as the server compares it: dashes and underscores are the same.
std::string OptionName(std::string_view key) {
  std::string name = LowerAscii(std::string(key));
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// A boolean option given without a value is on; 0, OFF and FALSE turn it off.
bool OptionOn(std::string_view value) {
  return !(value == "0" || EqualsNoCase(value, "off") || EqualsNoCase(value, "false"));
}

// Apache takes either separator; the reading compares with backslashes only.
std::string WithBackslashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// Apache listens on port 80 of every address where no Listen says otherwise.
std::vector<ListenEndpoint> OrDefault(std::vector<ListenEndpoint> listens) {
  if (listens.empty()) listens.push_back({IpAddress{}, kApacheDefaultPort});
  return listens;
}

// Apache's shell-style match of one name, as its Include expands a pattern: "*", "?" and
// "[a-z]" ("[!...]" or "[^...]" for the other characters), letters in either case, and a
// leading full stop only where the pattern writes one.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name.front() == '.' && (pattern.empty() || pattern.front() != '.'))
    return false;
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  while (n < name.size()) {
    bool step = false;
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      step = true;
    } else if (p < pattern.size() && pattern[p] == '[') {
      size_t q = p + 1;
      const bool negated = q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^');
      if (negated) ++q;
      bool found = false;
      const size_t first = q;
      while (q < pattern.size() && (pattern[q] != ']' || q == first)) {
        if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
          found = found ||
                  (lower(name[n]) >= lower(pattern[q]) && lower(name[n]) <= lower(pattern[q + 2]));
          q += 3;
        } else {
          found = found || lower(name[n]) == lower(pattern[q]);
          ++q;
        }
      }
      if (q < pattern.size() && found != negated) {
        step = true;
        p = q;  // on the closing bracket; the step below moves past it
      }
    } else if (p < pattern.size() && lower(pattern[p]) == lower(name[n])) {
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

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?[") != std::string_view::npos;
}

// Names sorted as Apache sorts them, byte by byte.
std::vector<FolderEntry> SortedEntries(const std::string& folder) {
  std::vector<FolderEntry> entries = FolderEntries(folder);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

// What of a bundle's Apache configuration decides where it listens: the Listen lines of
// httpd.conf and of the files it includes, in the sections whose conditions hold as Apache
// reads them, top to bottom.
class ApacheConfigReader {
 public:
  // appDir: the bundle's folder, ending in its separator; empty to follow no include.
  explicit ApacheConfigReader(std::string appDir)
      : appDir_(std::move(appDir)), bundle_(WithBackslashes(appDir_)) {
    if (!bundle_.empty()) bundle_.pop_back();
  }

  void ReadText(std::string_view text);
  const std::vector<ListenEndpoint>& Listens() const { return listens_; }

 private:
  void ReadFile(const std::string& path);
  bool Holds(std::string_view section, std::string_view argument) const;
  void Directive(std::string_view name, std::string_view arguments);
  void Include(std::string_view pattern);
  void Expand(const std::string& folder, const std::vector<std::string>& parts, size_t at,
              std::vector<std::string>& files) const;
  void AllFilesUnder(const std::string& folder, size_t depth,
                     std::vector<std::string>& files) const;
  std::string Expanded(std::string_view line) const;
  const std::string* Defined(std::string_view name) const;

  std::string appDir_;
  std::string bundle_;      // appDir_ with backslashes, without the final one
  std::string serverRoot_;  // as ServerRoot writes it, with backslashes, without a final one
  // The modules the MPM and core of a Windows build have built in, then those loaded.
  std::vector<std::string> modules_ = {"core_module",  "core.c",         "win32_module",
                                       "mod_win32.c",  "mpm_winnt_module", "mpm_winnt.c",
                                       "http_module",  "http_core.c",    "so_module",
                                       "mod_so.c"};
  std::vector<std::pair<std::string, std::string>> defines_;
  std::vector<std::string> reading_;  // the files open now, outermost first: no file twice
  std::vector<ListenEndpoint> listens_;
};

// Apache's nesting limit for included files.
constexpr size_t kMaxIncludeDepth = 128;
// Folders read whole are read this deep at most.
constexpr size_t kMaxFolderDepth = 16;

const std::string* ApacheConfigReader::Defined(std::string_view name) const {
  for (const auto& define : defines_)
    if (define.first == name) return &define.second;
  return nullptr;
}

// ${NAME} of a Define replaced by its value, as Apache does on every line it reads.
std::string ApacheConfigReader::Expanded(std::string_view line) const {
  std::string out;
  for (size_t at = 0; at < line.size();) {
    const size_t open = line.find("${", at);
    const size_t close = open == std::string_view::npos ? open : line.find('}', open);
    if (close == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
    out.append(line.substr(at, open - at));
    const std::string* value = Defined(line.substr(open + 2, close - open - 2));
    out.append(value ? std::string_view(*value) : line.substr(open, close + 1 - open));
    at = close + 1;
  }
  return out;
}

bool ApacheConfigReader::Holds(std::string_view section, std::string_view argument) const {
  const bool ifModule = EqualsNoCase(section, "IfModule");
  if (!ifModule && !EqualsNoCase(section, "IfDefine")) return true;  // not a condition we judge
  const bool negated = !argument.empty() && argument.front() == '!';
  const std::string_view name = Unquoted(TrimBlanksAndLineBreaks(argument.substr(negated ? 1 : 0)));
  bool holds = false;
  if (ifModule) {
    for (const std::string& module : modules_) holds = holds || EqualsNoCase(module, name);
  } else {
    holds = Defined(name) != nullptr;
  }
  return holds != negated;
}

void ApacheConfigReader::ReadText(std::string_view text) {
  // Whether each open section's lines count; a section inside one that does not, does not.
  std::vector<bool> sections;
  std::string logical;
  for (size_t at = 0; at < text.size();) {
    std::string_view line = NextLine(text, at);
    // A backslash at the end of a line continues it on the next.
    if (!line.empty() && line.back() == '\\' && at < text.size()) {
      logical.append(line.substr(0, line.size() - 1));
      continue;
    }
    logical.append(line);
    const std::string expanded = Expanded(TrimBlanksAndLineBreaks(logical));
    logical.clear();
    const std::string_view directive = expanded;
    if (directive.empty() || directive.front() == '#') continue;
    const bool active = sections.empty() || sections.back();
    if (directive.front() == '<') {
      if (directive.size() > 1 && directive[1] == '/') {
        if (!sections.empty()) sections.pop_back();
        continue;
      }
      std::string_view inner = directive.substr(1);
      const size_t end = inner.rfind('>');
      if (end != std::string_view::npos) inner = inner.substr(0, end);
      const std::string_view section = FirstWord(inner);
      const std::string_view argument = TrimBlanksAndLineBreaks(inner.substr(section.size()));
      sections.push_back(active && Holds(section, argument));
      continue;
    }
    if (!active) continue;
    const std::string_view name = FirstWord(directive);
    Directive(name, TrimBlanksAndLineBreaks(directive.substr(name.size())));
  }
}

void ApacheConfigReader::Directive(std::string_view name, std::string_view arguments) {
  const std::string_view firstWord = FirstWord(arguments);
  const std::string_view first = Unquoted(firstWord);
  const std::string_view rest = TrimBlanksAndLineBreaks(arguments.substr(firstWord.size()));
  if (EqualsNoCase(name, "Listen")) {
    const std::optional<ListenEndpoint> endpoint = ParseListenArgument(first);
    if (endpoint && std::find(listens_.begin(), listens_.end(), *endpoint) == listens_.end())
      listens_.push_back(*endpoint);
  } else if (EqualsNoCase(name, "LoadModule")) {
    // Known by its name (ssl_module) and by its source's (mod_ssl.c, from modules/mod_ssl.so).
    modules_.emplace_back(first);
    std::string_view file = Unquoted(FirstWord(rest));
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) file = file.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (!file.empty()) modules_.push_back(std::string(file.substr(0, dot)) + ".c");
  } else if (EqualsNoCase(name, "Define")) {
    const std::string value(Unquoted(FirstWord(rest)));
    defines_.erase(std::remove_if(defines_.begin(), defines_.end(),
                                  [&](const auto& d) { return d.first == first; }),
                   defines_.end());
    defines_.emplace_back(std::string(first), value);
  } else if (EqualsNoCase(name, "UnDefine")) {
    defines_.erase(std::remove_if(defines_.begin(), defines_.end(),
                                  [&](const auto& d) { return d.first == first; }),
                   defines_.end());
  } else if (EqualsNoCase(name, "ServerRoot")) {
    serverRoot_ = WithBackslashes(first);
    while (!serverRoot_.empty() && serverRoot_.back() == '\\') serverRoot_.pop_back();
  } else if (EqualsNoCase(name, "Include") || EqualsNoCase(name, "IncludeOptional")) {
    Include(first);
  }
}

// Whether `path` begins with the folder `prefix` (no final separator), letters in either case;
// `rest` is what follows its separator.
bool UnderFolder(std::string_view path, std::string_view prefix, std::string_view& rest) {
  if (prefix.empty() || path.size() <= prefix.size() || path[prefix.size()] != '\\' ||
      !EqualsNoCase(path.substr(0, prefix.size()), prefix))
    return false;
  rest = path.substr(prefix.size() + 1);
  return true;
}

bool IsAbsolute(std::string_view path) {
  return (!path.empty() && path.front() == '\\') || (path.size() >= 2 && path[1] == ':');
}

// Included are only files of the bundle: a relative pattern is taken from its Apache folder,
// as Apache takes it from ServerRoot (which the bundle's configuration names so); an absolute
// one only where it lies under ServerRoot or the bundle's folder.
void ApacheConfigReader::Include(std::string_view pattern) {
  if (appDir_.empty() || reading_.size() >= kMaxIncludeDepth) return;
  const std::string path = WithBackslashes(pattern);
  std::string_view relative = path;
  std::vector<std::string> parts;  // from the bundle's folder
  if (!IsAbsolute(path) || UnderFolder(path, serverRoot_, relative)) {
    parts.emplace_back("apache");
  } else if (!UnderFolder(path, bundle_, relative)) {
    return;
  }
  // "." and ".." resolved; one that would leave the bundle leaves the whole pattern.
  for (size_t at = 0; at <= relative.size();) {
    size_t end = relative.find('\\', at);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return;
      parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  if (parts.empty()) return;
  std::vector<std::string> files;
  Expand(appDir_, parts, 0, files);
  for (const std::string& file : files) ReadFile(file);
}

// A folder named by an Include is read whole, its subfolders too, in name order.
// A junction that leads back up would make it endless: the depth is bounded.
void ApacheConfigReader::AllFilesUnder(const std::string& folder, size_t depth,
                                       std::vector<std::string>& files) const {
  if (depth >= kMaxFolderDepth) return;
  for (const FolderEntry& entry : SortedEntries(folder)) {
    if (entry.isFolder) {
      AllFilesUnder(folder + entry.name + "\\", depth + 1, files);
    } else {
      files.push_back(folder + entry.name);
    }
  }
}

// The files that parts[at..] name under folder: a wildcard part matches folders on the way and
// files at the end, in name order; a plain last part is a file or a folder read whole.
void ApacheConfigReader::Expand(const std::string& folder, const std::vector<std::string>& parts,
                                size_t at, std::vector<std::string>& files) const {
  const std::string& part = parts[at];
  const bool last = at + 1 == parts.size();
  if (!HasWildcard(part)) {
    const std::string path = folder + part;
    if (!last) {
      Expand(path + "\\", parts, at + 1, files);
    } else if (FileExists(path)) {
      files.push_back(path);
    } else if (DirectoryExists(path)) {
      AllFilesUnder(path + "\\", 0, files);
    }
    return;
  }
  for (const FolderEntry& entry : SortedEntries(folder)) {
    if (entry.isFolder == last || !MatchesPattern(part, entry.name)) continue;
    if (last) {
      files.push_back(folder + entry.name);
    } else {
      Expand(folder + entry.name + "\\", parts, at + 1, files);
    }
  }
}

void ApacheConfigReader::ReadFile(const std::string& path) {
  for (const std::string& open : reading_)
    if (SamePath(open, path)) return;
  std::string text;
  if (!ReadWholeFile(path, text)) return;
  reading_.push_back(path);
  ReadText(text);
  reading_.pop_back();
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
  if (!arg.empty() && arg.front() == '[') {
    const size_t close = arg.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    endpoint.address = ParseIpAddress(arg.substr(0, close + 1));
    endpoint.port = PortNumber(arg.substr(close + 2));
  } else {
    const size_t colon = arg.rfind(':');
    if (colon != std::string_view::npos) endpoint.address = ParseIpAddress(arg.substr(0, colon));
    endpoint.port = PortNumber(colon == std::string_view::npos ? arg : arg.substr(colon + 1));
  }
  if (endpoint.port == 0) return std::nullopt;
  return endpoint;
}

std::vector<ListenEndpoint> ApacheListens(const std::string& httpdConf) {
  ApacheConfigReader reader("");
  reader.ReadText(httpdConf);
  return OrDefault(reader.Listens());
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
    const std::string name = OptionName(TrimBlanksAndLineBreaks(line.substr(0, eq)));
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    const size_t comment = value.find_first_of("#;");
    if (comment != std::string_view::npos) value = value.substr(0, comment);
    value = Unquoted(TrimBlanksAndLineBreaks(value));
    if (name == "port" && eq != std::string_view::npos) {
      if (const uint16_t number = PortNumber(value)) port = number;
    } else if (name == "bind-address" && eq != std::string_view::npos) {
      bindAddress = value;
    } else if (name == "skip-networking") {
      networking = !OptionOn(value);
    }
  }
  std::vector<ListenEndpoint> listens;
  if (!networking) return listens;  // named pipes or shared memory only: no port at all
  // "*" and "::" take every address of both families; several are separated by commas.
  for (size_t at = 0; at <= bindAddress.size();) {
    size_t end = bindAddress.find(',', at);
    if (end == std::string_view::npos) end = bindAddress.size();
    const std::string_view one = TrimBlanksAndLineBreaks(bindAddress.substr(at, end - at));
    at = end + 1;
    IpAddress address = ParseIpAddress(one);
    if (address.family == IpFamily::V6 && address.IsWildcard()) address = IpAddress{};
    const ListenEndpoint endpoint{address, port};
    if (std::find(listens.begin(), listens.end(), endpoint) == listens.end())
      listens.push_back(endpoint);
  }
  return listens;
}

std::vector<ListenEndpoint> ServerListens(ServerId id, const std::string& appDir) {
  switch (id) {
    case ServerId::Apache:
    {
      ApacheConfigReader reader(appDir);
      reader.ReadText(TextOfFile(appDir + "apache\\conf\\httpd.conf"));
      return OrDefault(reader.Listens());
    }
    case ServerId::MySql:
      return MySqlListens(TextOfFile(appDir + "mysql\\my.ini"));
    case ServerId::FtpServ:
      break;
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
