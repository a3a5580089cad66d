/*
 * Turns VPN and region enumerators into their codes and back, builds the text shown for a window's
 * proxy type, and hashes sources and types in step with their equality. The from-string lookups
 * walk the kAll arrays and compare against toString, so a new enumerator needs both the array and
 * the switch.
 */
#include "proxy/ProxyType.h"

#include <functional>

namespace tamberlyne::proxy {
namespace {

// Mixes value into seed with shifts of the seed and a fixed constant, so the same values combined
// in another order give another result.
std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::string upperAscii(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string toString(VPNType) { return "vpn1"; }

std::optional<VPNType> vpnTypeFromString(std::string_view raw) {
  for (auto vpn : kAllVPNTypes) {
    if (toString(vpn) == raw) return vpn;
  }
  return std::nullopt;
}

std::string toString(RegionType region) {
  switch (region) {
    case RegionType::uk: return "UK";
    case RegionType::us: return "US";
    case RegionType::ca: return "CA";
    case RegionType::it: return "IT";
    case RegionType::nz: return "NZ";
    case RegionType::au: return "AU";
    case RegionType::uae: return "UAE";
    case RegionType::nl: return "NL";
  }
  return "";
}

std::optional<RegionType> regionTypeFromString(std::string_view raw) {
  for (auto region : kAllRegionTypes) {
    if (toString(region) == raw) return region;
  }
  return std::nullopt;
}

// A custom source hashes to its kind alone; vpn and region are mixed in only for builtIn and
// premium sources.
std::size_t ProxySource::hash() const {
  std::size_t seed = static_cast<std::size_t>(kind_);
  if (kind_ != Kind::custom) {
    seed = combine(seed, static_cast<std::size_t>(vpn_));
    seed = combine(seed, static_cast<std::size_t>(region_));
  }
  return seed;
}

std::string ProxyType::displayName() const {
  if (!source_) return "Local";
  // For premium vpn1 in uae: "vpn1" is upper-cased to "VPN1", giving "VPN1 (UAE)", then "Premium
  // VPN1 (UAE)" below.
  const auto vpnAndRegion = upperAscii(toString(source_->vpn())) + " (" + toString(source_->region()) + ")";
  switch (source_->kind()) {
    case ProxySource::Kind::builtIn: return vpnAndRegion;
    case ProxySource::Kind::premium: return "Premium " + vpnAndRegion;
    case ProxySource::Kind::custom: return "Custom";
  }
  return "";
}

std::string ProxyType::connectionCategory() const {
  if (!source_) return "Local";
  switch (source_->kind()) {
    case ProxySource::Kind::builtIn: return "On VPN";
    case ProxySource::Kind::premium: return "Premium";
    case ProxySource::Kind::custom: return "Custom";
  }
  return "";
}

// Local hashes to 0; a proxied type mixes its source's hash into a seed of 1.
std::size_t ProxyType::hash() const { return source_ ? combine(1, source_->hash()) : 0; }

}  // namespace tamberlyne::proxy
