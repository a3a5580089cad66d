/*
 * Issues proxies from one pool template, each with a session ID not issued before.
 * pickUnusedSessionID only chooses an ID. nextProxy records that ID in issued_ and then builds the
 * proxy, so picks made without nextProxy can repeat.
 */
#include "proxy/TemplatedAuthProxyProvider.h"

#include <random>

#include "core/Logger.h"

namespace tamberlyne::proxy {
namespace {
constexpr int kRandomTries = 16;
}

std::int64_t randomSessionID(const SessionIDRange& range) {
  // One engine per thread, seeded once, so threads share no generator state.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_int_distribution<std::int64_t>(range.lower, range.upper)(engine);
}

TemplatedAuthProxyProvider::TemplatedAuthProxyProvider(ProxyPoolTemplate pool, RegionType region,
                                                       PickSessionID pick)
    : template_(std::move(pool)), region_(region), pickSessionID_(pick ? std::move(pick) : randomSessionID) {}

std::optional<std::int64_t> TemplatedAuthProxyProvider::pickUnusedSessionID() {
  const auto lo = template_.sessionIDRange.lower;
  const auto hi = template_.sessionIDRange.upper;
  // Validation keeps 0 <= lo <= hi < INT64_MAX, so the size fits an unsigned 64-bit value.
  const auto size = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
  if (issued_.size() >= size) return std::nullopt;

  // A picker may answer outside the range, so each candidate is range-checked as well as checked
  // for reuse.
  for (int attempt = 0; attempt < kRandomTries; ++attempt) {
    const auto candidate = pickSessionID_(template_.sessionIDRange);
    if (candidate >= lo && candidate <= hi && !issued_.contains(candidate)) return candidate;
  }
  // After 16 misses, clamp one more pick into range and walk up, wrapping from hi to lo, to the
  // first free ID. With 5..9 and 7, 8 and 9 issued, a pick of 8 walks 8, 9, 5.
  auto value = pickSessionID_(template_.sessionIDRange);
  value = value < lo ? lo : value > hi ? hi : value;
  // Fewer IDs than the size are issued, so the scan ends.
  while (issued_.contains(value)) value = value == hi ? lo : value + 1;
  return value;
}

std::optional<AuthProxy> TemplatedAuthProxyProvider::nextProxy() {
  const auto sessionID = pickUnusedSessionID();
  if (!sessionID) {
    TB_LOG_WARNING("TemplatedAuthProxyProvider: session range exhausted after " + std::to_string(issued_.size()) +
                   " proxies");
    return std::nullopt;
  }
  // Recorded here, so the ID is never handed out again even if makeProxy is not used.
  issued_.insert(*sessionID);
  return template_.makeProxy(*sessionID, region_);
}

}  // namespace tamberlyne::proxy
