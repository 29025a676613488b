#include "core/ip_address.h"

#include "core/text.h"

namespace tarn {

using namespace std::string_view_literals;

namespace {

// The value of 1 to maxDigits digits of the base (10 or 16); -1 for anything else.
long NumberOf(std::string_view digits, unsigned base, size_t maxDigits) {
  if (digits.empty() || digits.size() > maxDigits) return -1;
  long value = 0;
  for (char c : digits) {
    c = LowerAsciiChar(c);
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    if (digit >= static_cast<int>(base)) return -1;
    value = value * base + digit;
  }
  return value;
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
  constexpr size_t kNoGap = 17;  // more than any count of bytes: "::" after all 16 is one too
  size_t gap = kNoGap;            // where "::" stands, in bytes read before it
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
      if (gap != kNoGap) return false;
      gap = count;
      ++at;
    } else if (at == text.size()) {
      return false;  // a single colon at the end
    }
  }
  if (gap == kNoGap ? count != 16 : count > 14) return false;
  // The groups after the gap go to the end, zeros between.
  for (size_t i = 0; i < 16; ++i) out[i] = 0;
  for (size_t i = 0; i < count; ++i) out[i < gap ? i : 16 - count + i] = read[i];
  return true;
}

}  // namespace

uint16_t PortNumber(std::string_view digits) {
  const long value = NumberOf(digits, 10, 5);
  return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}


IpAddress Unmapped(const IpAddress& address) {
  if (address.family != IpFamily::V6) return address;
  for (size_t i = 0; i < 12; ++i)
    if (address.bytes[i] != (i < 10 ? 0 : 0xFF)) return address;
  return Ipv4(address.bytes[12], address.bytes[13], address.bytes[14], address.bytes[15]);
}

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

}  // namespace tarn
