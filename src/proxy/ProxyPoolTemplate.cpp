/*
 * Turns a pool object from configuration into a validated ProxyPoolTemplate, and fills its
 * templates into concrete proxies. decode reads every key, refuses bad values by throwing
 * core::DecodeFailure built from a ProxyPoolTemplateError, and then stores the checked port and
 * session range. makeProxy picks a host index from the session ID and looks up the region slug. It
 * then substitutes all three placeholders into the host and user-name templates.
 */
#include "proxy/ProxyPoolTemplate.h"

#include <functional>
#include <limits>

#include "core/Text.h"

namespace tamberlyne::proxy {
namespace {

constexpr const char* kHostIndex = "{hostIndex}";
constexpr const char* kRegion = "{region}";
constexpr const char* kSessionID = "{sessionId}";

// Slugs used when regionSlugs has no override; a region outside these cases yields an empty slug.
std::string builtInSlug(RegionType region) {
  switch (region) {
    case RegionType::uk: return "gb";
    case RegionType::us: return "us";
    case RegionType::ca: return "ca";
    case RegionType::it: return "it";
    case RegionType::nz: return "nz";
    case RegionType::au: return "au";
    case RegionType::uae: return "ae";
    case RegionType::nl: return "nl";
  }
  return "";
}

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  // Searching resumes after the inserted value, so a value that itself contains the placeholder is
  // not substituted again: "{region}.{region}" with "gb" becomes "gb.gb" after two replacements.
  for (auto pos = text.find(placeholder); pos != std::string::npos; pos = text.find(placeholder, pos + value.size())) {
    text.replace(pos, placeholder.size(), value);
  }
}

[[noreturn]] void refuse(const ProxyPoolTemplateError& error) { throw core::DecodeFailure(toDecodeError(error)); }

}  // namespace

core::DecodeError toDecodeError(const ProxyPoolTemplateError& error) {
  return core::DecodeError{kProxyPoolTemplateErrorDomain, static_cast<std::int64_t>(error.kind), error.description()};
}

ProxyPoolTemplate ProxyPoolTemplate::decode(const core::JsonObjectReader& pool) {
  // Every key is read (and type-checked) before any value is validated.
  ProxyPoolTemplate result;
  result.hostTemplate = pool.requiredString("hostTemplate");
  result.hostCount = pool.optionalInt64("hostCount", 1);
  const std::int64_t port = pool.requiredInt64("port");
  result.usernameTemplate = pool.requiredString("usernameTemplate");
  result.password = pool.requiredString("password");
  const std::int64_t sessionIdMin = pool.requiredInt64("sessionIdMin");
  const std::int64_t sessionIdMax = pool.requiredInt64("sessionIdMax");
  result.regionSlugs = pool.optionalStringMap("regionSlugs");

  // Checks run in this order, so the first failing one decides which error is reported; the host
  // template must not be blank, while the password only must not be empty.
  if (core::isBlank(result.hostTemplate)) refuse(ProxyPoolTemplateError::emptyField("hostTemplate"));
  if (result.password.empty()) refuse(ProxyPoolTemplateError::emptyField("password"));
  if (result.hostCount < 1) refuse(ProxyPoolTemplateError::invalidHostCount(result.hostCount));
  // The unsigned cast turns a negative port into a huge value, so one comparison refuses both
  // ends: -1 becomes 2^64-1, which is above 65535.
  if (static_cast<std::uint64_t>(port) > 65535 || port == 0) refuse(ProxyPoolTemplateError::invalidPort(port));
  // Refused unless 0 <= min <= max < INT64_MAX; a single-ID range such as 5...5 passes.
  if (sessionIdMin < 0 || sessionIdMax < sessionIdMin || sessionIdMax == std::numeric_limits<std::int64_t>::max()) {
    refuse(ProxyPoolTemplateError::invalidSessionIDRange(sessionIdMin, sessionIdMax));
  }
  if (result.usernameTemplate.find(kSessionID) == std::string::npos) {
    refuse(ProxyPoolTemplateError::missingPlaceholder(kSessionID));
  }
  // The port check above keeps the value within 1...65535, so the narrowing keeps it unchanged.
  result.port = static_cast<std::uint16_t>(port);
  result.sessionIDRange = {sessionIdMin, sessionIdMax};
  return result;
}

std::string ProxyPoolTemplate::regionSlug(RegionType region) const {
  // An override under the region's code wins, even one whose slug is empty; otherwise the built-in
  // slug is used.
  const auto it = regionSlugs.find(toString(region));
  return it != regionSlugs.end() ? it->second : builtInSlug(region);
}

AuthProxy ProxyPoolTemplate::makeProxy(std::int64_t sessionID, RegionType region) const {
  // Validation keeps hostCount >= 1 and the provider keeps session IDs >= 0; guard anyway so that a bad caller
  // gets a wrong index rather than a division fault.
  const std::int64_t count = hostCount >= 1 ? hostCount : 1;
  // Session IDs map onto hosts 1...hostCount: with hostCount 3, ID 7 gives 7 % 3 = 1, so index
  // "2"; ID -1 gives remainder -1, shifted to 2, so index "3".
  const std::int64_t remainder = sessionID % count;
  const std::string hostIndex = std::to_string((remainder < 0 ? remainder + count : remainder) + 1);
  const std::string slug = regionSlug(region);
  const std::string session = std::to_string(sessionID);
  // Placeholders are filled in this order, each over the result of the one before, in both
  // templates.
  auto fill = [&](std::string text) {
    replaceAll(text, kHostIndex, hostIndex);
    replaceAll(text, kRegion, slug);
    replaceAll(text, kSessionID, session);
    return text;
  };
  // Each call draws a new random id, so two proxies made for the same session ID still differ in
  // id.
  return AuthProxy{core::Uuid::random(), fill(hostTemplate), port, fill(usernameTemplate), password};
}

// Mixes every field that the defaulted operator== compares, so equal pools hash equal; std::map
// iterates by key, so equal override maps mix in the same order.
std::size_t ProxyPoolTemplateHash::operator()(const ProxyPoolTemplate& pool) const noexcept {
  std::size_t seed = 0;
  auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(std::hash<std::string>{}(pool.hostTemplate));
  mix(std::hash<std::int64_t>{}(pool.hostCount));
  mix(pool.port);
  mix(std::hash<std::string>{}(pool.usernameTemplate));
  mix(std::hash<std::string>{}(pool.password));
  mix(std::hash<std::int64_t>{}(pool.sessionIDRange.lower));
  mix(std::hash<std::int64_t>{}(pool.sessionIDRange.upper));
  for (const auto& [code, slug] : pool.regionSlugs) {
    mix(std::hash<std::string>{}(code));
    mix(std::hash<std::string>{}(slug));
  }
  return seed;
}

}  // namespace tamberlyne::proxy
