/*
 * Hashes all five fields that operator== compares, so equal records hash equally; each field hash
 * is folded into the seed with a golden-ratio constant and shifted copies of the seed.
 */
#include "proxy/AuthProxy.h"

#include <functional>

namespace tamberlyne::proxy {

std::size_t AuthProxyHash::operator()(const AuthProxy& proxy) const noexcept {
  std::size_t seed = core::UuidHash{}(proxy.id);
  for (std::size_t value : {std::hash<std::string>{}(proxy.host), std::hash<std::uint16_t>{}(proxy.port),
                            std::hash<std::string>{}(proxy.username), std::hash<std::string>{}(proxy.password)}) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}

}  // namespace tamberlyne::proxy
