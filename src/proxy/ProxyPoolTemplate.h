#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "core/JsonObjectReader.h"
#include "proxy/AuthProxy.h"
#include "proxy/ProxyPoolTemplateError.h"
#include "proxy/ProxyType.h"

namespace tamberlyne::proxy {

// A closed range of session IDs, lower <= upper.
struct SessionIDRange {
  std::int64_t lower = 0;
  std::int64_t upper = 0;
  bool operator==(const SessionIDRange&) const = default;
};

// One pool of the built-in VPN: host and user-name templates with the placeholders "{hostIndex}", "{region}" and
// "{sessionId}", one port and password, and the session IDs that may be issued. Only decoding makes one, so every
// template has passed validation.
struct ProxyPoolTemplate {
  std::string hostTemplate;
  std::int64_t hostCount = 1;
  std::uint16_t port = 0;
  std::string usernameTemplate;
  std::string password;
  SessionIDRange sessionIDRange;
  std::map<std::string, std::string> regionSlugs;

  // Reads a pool object and validates it; throws core::DecodeFailure (a key error, or a ProxyPoolTemplateError
  // in the "ProxyPoolTemplateError" domain) when it is refused.
  static ProxyPoolTemplate decode(const core::JsonObjectReader& pool);

  // The slug of the region: the override under its code, else the built-in slug.
  std::string regionSlug(RegionType region) const;
  // The proxy for a session ID in range, with a fresh id.
  AuthProxy makeProxy(std::int64_t sessionID, RegionType region) const;

  bool operator==(const ProxyPoolTemplate&) const = default;
};

struct ProxyPoolTemplateHash {
  std::size_t operator()(const ProxyPoolTemplate& pool) const noexcept;
};

// Where pool templates come from (remote configuration, through RemoteProxyConfig).
class ProxyPoolTemplateProviding {
 public:
  virtual ~ProxyPoolTemplateProviding() = default;
  virtual std::optional<ProxyPoolTemplate> templateForPool(const std::string& name) = 0;
};

// Domain of the non-fatal reports made from a ProxyPoolTemplateError.
inline constexpr const char* kProxyPoolTemplateErrorDomain = "ProxyPoolTemplateError";
// The error as a decode failure: the description is its table text, the code its case number.
core::DecodeError toDecodeError(const ProxyPoolTemplateError& error);

}  // namespace tamberlyne::proxy
