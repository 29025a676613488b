// IP addresses as the servers' settings and the system's tables write them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace tarn {

// Any: every address of both families (Apache's bare "Listen 80"), or an address that could
// not be told (a host name); it is taken to overlap everything, so that a doubt refuses rather
// than lets a start fail.
enum class IpFamily : uint8_t { Any, V4, V6 };

struct IpAddress {
  IpFamily family = IpFamily::Any;
  std::array<uint8_t, 16> bytes{};  // in network order; IPv4 in the first four

  bool IsWildcard() const;  // 0.0.0.0 or [::]
  bool operator==(const IpAddress& other) const {
    return family == other.family && bytes == other.bytes;
  }
};

IpAddress Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

// "127.0.0.1", "::1", "[::1]", "fe80::1%4", "::ffff:10.0.0.1", "*"; a host name or anything
// else that is no address gives family Any.
IpAddress ParseIpAddress(std::string_view text);

// An IPv4 address mapped into IPv6 (::ffff:a.b.c.d) as the IPv4 address it is; any other as
// it is.
IpAddress Unmapped(const IpAddress& address);

// 1..65535 written in digits only; 0 for anything else.
uint16_t PortNumber(std::string_view digits);

}  // namespace tarn
