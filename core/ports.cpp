#include "core/ports.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/fileio.h"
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
  std::vector<ListenEndpoint> listens;
  for (size_t at = 0; at < httpdConf.size();) {
    const std::string_view line = NextLine(httpdConf, at);
    const std::string_view name = FirstWord(line);
    if (!EqualsNoCase(name, "Listen")) continue;
    const std::string_view argument = TrimBlanksAndLineBreaks(line.substr(name.size()));
    const std::optional<ListenEndpoint> endpoint = ParseListenArgument(Unquoted(FirstWord(argument)));
    if (endpoint && std::find(listens.begin(), listens.end(), *endpoint) == listens.end())
      listens.push_back(*endpoint);
  }
  if (listens.empty()) listens.push_back({IpAddress{}, kApacheDefaultPort});
  return listens;
}

uint16_t MySqlPort(const std::string& myIni) {
  uint16_t port = kMySqlDefaultPort;
  bool inServer = false;
  for (size_t at = 0; at < myIni.size();) {
    const std::string_view line = NextLine(myIni, at);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inServer = close != std::string_view::npos &&
                 EqualsNoCase(TrimBlanksAndLineBreaks(line.substr(1, close - 1)), "mysqld");
      continue;
    }
    const size_t eq = line.find('=');
    if (!inServer || eq == std::string_view::npos ||
        !EqualsNoCase(TrimBlanksAndLineBreaks(line.substr(0, eq)), "port"))
      continue;
    std::string_view value = line.substr(eq + 1);
    const size_t comment = value.find_first_of("#;");
    if (comment != std::string_view::npos) value = value.substr(0, comment);
    if (const uint16_t number = PortNumber(Unquoted(TrimBlanksAndLineBreaks(value))))
      port = number;
  }
  return port;
}

std::vector<ListenEndpoint> ServerListens(ServerId id, const std::string& appDir) {
  switch (id) {
    case ServerId::Apache:
      return ApacheListens(TextOfFile(appDir + "apache\\conf\\httpd.conf"));
    case ServerId::MySql:
      return {{IpAddress{}, MySqlPort(TextOfFile(appDir + "mysql\\my.ini"))}};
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
