#pragma once
// The relay's socket work on Asio, each wait with a deadline: reading a head, writing, reaching the pool proxy,
// carrying a tunnel's bytes, and running a blocking call off the I/O thread. Only the relay's own files use it.
#include <asio.hpp>
#include <asio/bind_allocator.hpp>
#include <asio/experimental/as_tuple.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "proxy/RelayOptions.h"

namespace tamberlyne::proxy::relay {

using Clock = std::chrono::steady_clock;
using Socket = asio::ip::tcp::socket;
template <typename T = void>
using Task = asio::awaitable<T>;

// Completion without exceptions: every wait answers with its error code, so that a wait raced against a deadline
// ends the race whichever way it went.
inline constexpr auto noThrow = asio::experimental::as_tuple(asio::use_awaitable);

// A descriptor's owner, from the moment it is opened until a socket takes it (`release`): closed on every other way
// out. Also a descriptor held in reserve (`reserveDescriptor`): a connection takes one for its pool proxy's socket
// when it is accepted, so that it never finds the table full halfway through.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Hands the descriptor to an owner of its own (a socket that has taken it).
  int release() { return std::exchange(fd_, -1); }
  void reset();

 private:
  int fd_;
};
Fd reserveDescriptor();

// Whether an error means the process is out of descriptors or memory for sockets: a reason to wait, not to fail.
bool isResourceShortage(const std::error_code& error);

// The relay holds itself to three rules, on every way out of a coroutine (an exception's, and the loop's end
// destroying it unresumed, included):
//  - nothing outside a coroutine points into its frame but through a guard that takes the pointer back as the frame
//    goes (`Listed`, `Pointed`);
//  - every answer owed to someone waiting (a check's `done`, a waiting connection's wake-up) is given exactly once,
//    by a guard that gives the failure from its destructor when nothing else gave one (`OwedAnswer` in
//    ProxyRelay.cpp; `offload` below, whose work answers its own failure and whose way back is paid for before the
//    work leaves);
//  - every descriptor has an owner (`Fd`, then the socket that takes it) from the moment it exists.

// `item` in `list` while this lives, and out of it on every way out of the scope that listed it, an exception's
// included: what walks the list later (an endpoint's close) never reaches an object that has gone with its
// coroutine.
template <typename T>
class Listed {
 public:
  Listed(std::unordered_set<T*>& list, T& item) : list_(list), item_(&item) { list_.insert(item_); }
  ~Listed() { list_.erase(item_); }
  Listed(const Listed&) = delete;
  Listed& operator=(const Listed&) = delete;

 private:
  std::unordered_set<T*>& list_;
  T* item_;
};

// `slot` points at `item` while this lives, and at nothing again on every way out of the scope that set it.
template <typename T>
class Pointed {
 public:
  Pointed(T*& slot, T& item) : slot_(slot), item_(&item) { slot_ = item_; }
  ~Pointed() {
    if (slot_ == item_) slot_ = nullptr;
  }
  Pointed(const Pointed&) = delete;
  Pointed& operator=(const Pointed&) = delete;

 private:
  T*& slot_;
  T* item_;
};

// Memory set aside for one small allocation that must not fail later (a handler's way back to the I/O thread):
// `SpareAllocator` hands it out once at a time and falls back on the heap for anything larger or while it is taken.
struct SpareMemory {
  alignas(std::max_align_t) unsigned char bytes[256];
  std::atomic<bool> taken{false};
};

template <typename T>
class SpareAllocator {
 public:
  using value_type = T;
  explicit SpareAllocator(std::shared_ptr<SpareMemory> spare) : spare_(std::move(spare)) {}
  template <typename U>
  SpareAllocator(const SpareAllocator<U>& other) : spare_(other.spare_) {}
  T* allocate(std::size_t count) {
    if (count * sizeof(T) <= sizeof spare_->bytes && alignof(T) <= alignof(std::max_align_t) &&
        !spare_->taken.exchange(true))
      return reinterpret_cast<T*>(spare_->bytes);
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* memory, std::size_t count) {
    if (reinterpret_cast<unsigned char*>(memory) == spare_->bytes)
      spare_->taken = false;
    else
      std::allocator<T>().deallocate(memory, count);
  }
  template <typename U>
  bool operator==(const SpareAllocator<U>& other) const {
    return spare_ == other.spare_;
  }

 private:
  template <typename U>
  friend class SpareAllocator;
  std::shared_ptr<SpareMemory> spare_;
};

// The operation `start(token)` begins on `io` (answering a tuple whose first member is an error code), with a
// deadline: its answer, or none when the deadline came first (that operation alone is cancelled then, so a tunnel's
// other direction on the same socket goes on). `start` is a lambda capturing by reference: GCC 12 may destroy a
// coroutine's by-value argument twice, which only a trivially destructible one survives, so no coroutine here takes
// an awaitable or an owning object by value.
template <typename Start>
auto within(Clock::time_point deadline, Start start)
    -> Task<std::optional<typename decltype(start(noThrow))::value_type>> {
  struct Watch {
    bool expired = false;
    bool over = false;
    asio::cancellation_signal cancel;
  };
  auto watch = std::make_shared<Watch>();
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  if (deadline != Clock::time_point::max()) {
    timer.async_wait([watch](std::error_code error) {
      if (error || watch->over) return;
      watch->expired = true;
      watch->cancel.emit(asio::cancellation_type::all);
    });
  }
  auto result = co_await start(asio::bind_cancellation_slot(watch->cancel.slot(), noThrow));
  watch->over = true;
  timer.cancel();
  if (watch->expired) co_return std::nullopt;
  co_return result;
}

enum class HeadRead { ok, closed, tooLarge, timedOut };

// Reads until `buffer` starts with a whole head (at most kMaxRelayHeadBytes, its blank line included), then moves
// the head into `head`; what came after it stays in `buffer`.
Task<HeadRead> readHead(Socket& socket, std::string& buffer, std::string& head, Clock::time_point deadline);

enum class Read { data, ended, broken, timedOut };

// Reads what has arrived (waiting for something first) and appends it to `buffer`: `ended` when the peer has
// closed its side, `broken` when the connection failed or was closed here.
Task<Read> readSome(Socket& socket, std::string& buffer, Clock::time_point deadline);

// Writes all of `data`; false when the connection broke or the deadline passed.
Task<bool> writeAll(Socket& socket, std::string_view data, Clock::time_point deadline);

// The pool proxy's addresses (getaddrinfo: blocking for a name, so a name is never resolved on the I/O thread; an
// address written out is answered at once). Its host is the only name the relay ever resolves. None when the name
// has no address; an exception when the lookup could not be made (out of descriptors or memory, or no name server
// could be asked), which says nothing about the name.
std::vector<RelayAddress> resolveUpstream(const std::string& host, std::uint16_t port);

enum class Reach { connected, unreachable, noDescriptor };

// Connects `socket` to the first of `addresses` that answers before the deadline. `reserve` is given up for the
// socket's descriptor.
Task<Reach> connectUpstream(Socket& socket, const std::vector<RelayAddress>& addresses, Fd& reserve,
                            Clock::time_point deadline);

// Carries bytes both ways until both directions have ended (each end passed on as the other's write shutdown),
// either connection breaks, or neither direction has moved for `idle`. Holds no buffer while it waits.
Task<void> pump(Socket& client, Socket& upstream, std::chrono::milliseconds idle);

// Runs `work` on `pool` and resumes the caller, a coroutine on `io`, with what it returned. The work answers its own
// failures (it may not throw: nothing on the pool's thread would catch it). The caller is always resumed, on its own
// thread: the memory for the way back is set aside here, before the work leaves, so the pool's thread never fails to
// post it (a handler dropped there would destroy the caller's coroutine on the wrong thread). (No coroutine lambda
// with captures: GCC 12 destroys their captures twice.)
template <typename Work>
auto offload(asio::thread_pool& pool, asio::io_context& io, Work work) -> Task<std::invoke_result_t<Work&>> {
  static_assert(std::is_nothrow_invocable_v<Work&>, "offloaded work answers its own failures");
  using Result = std::invoke_result_t<Work&>;
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Result)>(
      // (`io`'s own executor, not a type-erased one: only that allocates with the memory bound to the handler.)
      [&pool, executor = io.get_executor()](auto handler, Work job) {
        auto spare = std::make_shared<SpareMemory>();
        asio::post(pool, [handler = std::move(handler), job = std::move(job), executor, spare]() mutable {
          asio::post(executor, asio::bind_allocator(SpareAllocator<void>(spare),
                                                    [handler = std::move(handler), result = job()]() mutable {
                                                      std::move(handler)(std::move(result));
                                                    }));
        });
      },
      asio::use_awaitable, std::move(work));
}

}  // namespace tamberlyne::proxy::relay
