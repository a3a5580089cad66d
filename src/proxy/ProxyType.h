#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamberlyne::proxy {

// The built-in VPNs; the raw value is also the identifier of the VPN's configuration and pool.
enum class VPNType { vpn1 };
inline constexpr std::array<VPNType, 1> kAllVPNTypes{VPNType::vpn1};
std::string toString(VPNType vpn);  // the raw value, "vpn1"
// Exact, case-sensitive match of the raw value.
std::optional<VPNType> vpnTypeFromString(std::string_view raw);

// Regions in declaration order; the raw value (code) is also the text shown for the region.
enum class RegionType { uk, us, ca, it, nz, au, uae, nl };
inline constexpr std::array<RegionType, 8> kAllRegionTypes{RegionType::uk, RegionType::us, RegionType::ca,
                                                           RegionType::it, RegionType::nz, RegionType::au,
                                                           RegionType::uae, RegionType::nl};
std::string toString(RegionType region);  // "UK", "US", "CA", "IT", "NZ", "AU", "UAE", "NL"
// Exact, case-sensitive match of the code.
std::optional<RegionType> regionTypeFromString(std::string_view raw);

// Where a proxied window's proxies come from. `vpn` and `region` belong to builtIn and premium only; two custom
// sources are always equal.
class ProxySource {
 public:
  enum class Kind { builtIn, premium, custom };

  static ProxySource builtIn(VPNType vpn, RegionType region) { return {Kind::builtIn, vpn, region}; }
  static ProxySource premium(VPNType vpn, RegionType region) { return {Kind::premium, vpn, region}; }
  static ProxySource custom() { return {Kind::custom, VPNType::vpn1, RegionType::uk}; }

  Kind kind() const { return kind_; }
  VPNType vpn() const { return vpn_; }
  RegionType region() const { return region_; }

  bool operator==(const ProxySource&) const = default;
  std::size_t hash() const;

 private:
  ProxySource(Kind kind, VPNType vpn, RegionType region) : kind_(kind), vpn_(vpn), region_(region) {}
  Kind kind_;
  VPNType vpn_;
  RegionType region_;
};

// How a browser window connects: directly (local) or through proxies from a source. Fixed for a window's life.
class ProxyType {
 public:
  static ProxyType local() { return ProxyType{std::nullopt}; }
  static ProxyType proxy(ProxySource source) { return ProxyType{source}; }

  bool isLocal() const { return !source_.has_value(); }
  // The source of a proxied type; none for local.
  const std::optional<ProxySource>& source() const { return source_; }

  // "Local", "Custom", "VPN1 (UK)", "Premium VPN1 (UAE)": crash keys and log lines.
  std::string displayName() const;
  // "Local", "On VPN", "Premium", "Custom": analytics, breadcrumbs and the connection badge.
  std::string connectionCategory() const;

  bool operator==(const ProxyType&) const = default;
  std::size_t hash() const;

 private:
  explicit ProxyType(std::optional<ProxySource> source) : source_(source) {}
  std::optional<ProxySource> source_;
};

struct ProxySourceHash {
  std::size_t operator()(const ProxySource& source) const noexcept { return source.hash(); }
};
struct ProxyTypeHash {
  std::size_t operator()(const ProxyType& type) const noexcept { return type.hash(); }
};

}  // namespace tamberlyne::proxy
