// The "builtin_vpn_config" document with its pool templates, as the remote configuration delivers it. Every
// accepted pool must make proxies across its whole session range; a refusal must not repeat any value of the
// document (pool passwords live there).
#include <cstdint>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "core/JsonObjectReader.h"
#include "proxy/BuiltInVPNConfig.h"

namespace {

using namespace tamberlyne;

constexpr proxy::RegionType kRegions[] = {proxy::RegionType::uk, proxy::RegionType::us, proxy::RegionType::ca,
                                          proxy::RegionType::it, proxy::RegionType::nz, proxy::RegionType::au,
                                          proxy::RegionType::uae, proxy::RegionType::nl};

void checkPool(const proxy::ProxyPoolTemplate& pool) {
  FUZZ_CHECK(pool.hostCount >= 1);
  FUZZ_CHECK(pool.port != 0);
  FUZZ_CHECK(pool.sessionIDRange.lower >= 0 && pool.sessionIDRange.lower <= pool.sessionIDRange.upper);
  for (const auto region : kRegions) {
    for (const auto sessionID : {pool.sessionIDRange.lower, pool.sessionIDRange.upper}) {
      const auto proxy = pool.makeProxy(sessionID, region);
      FUZZ_CHECK(proxy.port == pool.port);
      FUZZ_CHECK(proxy.password == pool.password);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded =
      fuzz::decodeCheckingErrorTexts<proxy::BuiltInVPNConfig>(text, proxy::BuiltInVPNConfig::decode);
  if (const auto* config = std::get_if<proxy::BuiltInVPNConfig>(&decoded)) {
    for (const auto& [name, pool] : config->pools) checkPool(pool);
  }
  return 0;
}
