#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Uuid.h"

namespace tamberlyne::proxy {

// One authenticated HTTP CONNECT proxy. Every maker gives each record a fresh id, so records for the same endpoint
// made at different times are different values. The password is never logged: show host:port at most.
struct AuthProxy {
  core::Uuid id;
  std::string host;
  std::uint16_t port = 0;
  std::string username;
  std::string password;

  bool operator==(const AuthProxy&) const = default;
};

struct AuthProxyHash {
  std::size_t operator()(const AuthProxy& proxy) const noexcept;
};

// A source of proxies. Implementations keep state (what they handed out) and are used on the main loop only.
class AuthProxyProviding {
 public:
  virtual ~AuthProxyProviding() = default;
  // The next proxy, or none when the provider has nothing left to give. May advance the provider's state.
  virtual std::optional<AuthProxy> nextProxy() = 0;
};

}  // namespace tamberlyne::proxy
