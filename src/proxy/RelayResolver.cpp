#include "proxy/RelayResolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace tamberlyne::proxy::relay {

// One lookup, on a thread of its own.
struct RelayResolver::Run {
  explicit Run(Clock::time_point now) : startedAt(now) {}
  const Clock::time_point startedAt;
  std::atomic<bool> undelivered{false};  // its thread could not deliver what it found
};

// One host's lookups, on the I/O thread only.
struct RelayResolver::Lookup {
  std::shared_ptr<Run> running;
  bool failed = false;  // the last lookup answered that the name has no address
  Clock::time_point endedAt;
  std::vector<RelayAddress> found;
  std::unordered_set<asio::steady_timer*> waiting;

  // Whether a connection waits for the running lookup: not for one whose answer cannot come any more, nor for one
  // that has run longer than a connection may wait for it (a name server that never answers).
  bool awaited(Clock::time_point now, std::chrono::milliseconds connectTimeout) const {
    return running && !running->undelivered && now - running->startedAt < connectTimeout;
  }
  bool stands(Clock::time_point now, std::chrono::milliseconds addressLifetime,
              std::chrono::milliseconds failedLifetime) const {
    if (failed) return now - endedAt < failedLifetime;
    return !found.empty() && now - endedAt < addressLifetime;
  }
};

// What a lookup's thread shares with the relay: how to resolve, and where to deliver while the relay lives.
struct RelayResolver::Delivery {
  std::function<std::vector<RelayAddress>(const std::string& host, std::uint16_t port)> resolve;
  std::mutex mutex;
  asio::io_context* io;  // none once the relay has ended
};

namespace {

bool isNumericHost(const std::string& host) {
  in6_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 || ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

}  // namespace

RelayResolver::RelayResolver(asio::io_context& io, const RelayOptions& options)
    : delivery_(std::make_shared<Delivery>()),
      customResolve_(static_cast<bool>(options.resolve)),
      connectTimeout_(options.connectTimeout),
      addressLifetime_(options.addressLifetime),
      failedLookupLifetime_(options.failedLookupLifetime) {
  delivery_->resolve = options.resolve ? options.resolve : resolveUpstream;
  delivery_->io = &io;
}

RelayResolver::~RelayResolver() {
  std::lock_guard lock(delivery_->mutex);
  delivery_->io = nullptr;
}

Task<std::vector<RelayAddress>> RelayResolver::addresses(const std::string& host, std::uint16_t port,
                                                         asio::steady_timer& wait) {
  const auto now = Clock::now();
  auto known = lookups_.find({host, port});
  if (known == lookups_.end()) {
    // The entry is made whole before it is listed: a failure on the way lists nothing.
    auto fresh = std::make_shared<Lookup>();
    // Hosts no connection needs any more are not kept. One that a connection still waits for is, even when its run
    // is given up on: the next run for its host goes into the same entry, and wakes that connection too.
    std::erase_if(lookups_, [&](const auto& entry) {
      const Lookup& other = *entry.second;
      return other.waiting.empty() && !other.awaited(now, connectTimeout_) &&
             !other.stands(now, addressLifetime_, failedLookupLifetime_);
    });
    known = lookups_.emplace(std::pair(host, port), std::move(fresh)).first;
  }
  const std::shared_ptr<Lookup> lookup = known->second;
  if (!lookup->awaited(now, connectTimeout_)) {
    if (lookup->stands(now, addressLifetime_, failedLookupLifetime_)) co_return lookup->found;
    start(lookup, host, port);
    if (!lookup->running) co_return lookup->found;  // answered at once
  }
  const Listed<asio::steady_timer> listed(lookup->waiting, wait);
  co_await wait.async_wait(noThrow);  // the lookup's end cancels it
  if (lookup->running) co_return std::vector<RelayAddress>();
  co_return lookup->found;
}

void RelayResolver::forget(const std::string& host, std::uint16_t port) {
  const auto known = lookups_.find({host, port});
  if (known != lookups_.end() && !known->second->running) known->second->found.clear();
}

void RelayResolver::start(const std::shared_ptr<Lookup>& lookup, const std::string& host, std::uint16_t port) {
  const auto run = std::make_shared<Run>(Clock::now());
  lookup->running = run;
  // What a run found (none: the lookup could not be made, which says nothing of the name), taken only while it is
  // its host's running lookup: one that was given up on may still end, after the one that replaced it.
  const auto finish = [](Lookup& ended, const std::shared_ptr<Run>& of,
                         std::optional<std::vector<RelayAddress>> found) {
    if (ended.running != of) return;
    ended.running.reset();
    ended.failed = found && found->empty();
    ended.found = found ? std::move(*found) : std::vector<RelayAddress>();
    ended.endedAt = Clock::now();
    for (auto* waiting : ended.waiting) waiting->cancel();
  };
  // An address written out asks nobody: getaddrinfo answers it at once, so it needs no thread.
  if (!customResolve_ && isNumericHost(host)) {
    std::optional<std::vector<RelayAddress>> found;
    try {
      found = resolveUpstream(host, port);
    } catch (const std::exception&) {
      // Could not be made (no memory): this connection finds nothing, and the next one tries again.
    }
    finish(*lookup, run, std::move(found));
    return;
  }
  try {
    std::thread([delivery = delivery_, lookup, run, host, port, finish] {
      std::optional<std::vector<RelayAddress>> found;
      try {
        found = delivery->resolve(host, port);
      } catch (const std::exception&) {
        // Could not be made (no descriptor or memory, no name server to ask): the next connection tries again.
      }
      std::lock_guard lock(delivery->mutex);
      try {
        if (delivery->io)
          asio::post(*delivery->io, [lookup, run, found = std::move(found), finish]() mutable {
            finish(*lookup, run, std::move(found));
          });
      } catch (const std::exception&) {
        // No memory to deliver with: the connections waiting for it end at their deadlines, and the next one starts
        // another lookup.
        run->undelivered = true;
      }
    }).detach();
  } catch (const std::exception&) {
    // No thread for it: this connection finds nothing, and the next one tries again.
    finish(*lookup, run, std::nullopt);
  }
}

}  // namespace tamberlyne::proxy::relay
