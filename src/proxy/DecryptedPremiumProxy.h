#pragma once
#include <cstdint>
#include <string>

namespace tamberlyne::proxy {

// One premium proxy row as the service sends it. The port is not range-checked here; making an AuthProxy clamps it.
struct DecryptedPremiumProxy {
  std::int64_t ipID = 0;
  std::string ipAddress;
  std::int64_t port = 0;
  std::string username;
  std::string password;
  std::string createdOn;

  bool operator==(const DecryptedPremiumProxy&) const = default;
};

}  // namespace tamberlyne::proxy
