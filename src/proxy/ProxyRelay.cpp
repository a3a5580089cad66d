#include "proxy/ProxyRelay.h"

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/Logger.h"
#include "proxy/LoopbackPeer.h"
#include "proxy/RelayConnection.h"
#include "proxy/RelayResolver.h"
#include "proxy/RelaySockets.h"

namespace tamberlyne::proxy {

using namespace relay;

namespace {

// Logs a failure with `what` before its text. Noexcept: it runs in catch blocks and completion handlers, where a log
// line that cannot be made (no memory for it) must not throw anything further; such a line is dropped.
void logFailure(std::string_view what, std::exception_ptr failure) noexcept {
  if (!failure) return;
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      TB_LOG_ERROR(std::string(what) + error.what());
    } catch (...) {
      TB_LOG_ERROR(std::string(what) + "unknown failure");
    }
  } catch (...) {
  }
}

}  // namespace

// The relay's I/O thread, its helper thread for owner checks, and its name lookups. Endpoints live on it until the
// relay closes them.
struct RelayCore {
  explicit RelayCore(const RelayOptions& options) : resolver(io, options) {
    thread = std::thread([this] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (...) {
          logFailure("Proxy relay: a connection failed: ", std::current_exception());
        }
      }
    });
  }
  ~RelayCore() {
    work.reset();
    io.stop();
    if (thread.joinable()) thread.join();
    ownerChecks.stop();
    ownerChecks.join();
  }

  // Runs `job` on the I/O thread and returns once it has run. It allocates nothing but `spare`, set aside by the
  // caller: it closes endpoints from destructors, where running out of memory must not end the program.
  template <typename Job>
  void runOnLoop(Job& job, const std::shared_ptr<SpareMemory>& spare) {
    if (io.get_executor().running_in_this_thread()) {
      job();
      return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    asio::post(io, asio::bind_allocator(SpareAllocator<void>(spare), [&] {
                 job();
                 const std::lock_guard lock(mutex);
                 done = true;
                 ran.notify_one();
               }));
    std::unique_lock lock(mutex);
    ran.wait(lock, [&] { return done; });
  }

  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  // Owner checks on a thread of their own: short (the kernel answers at once), so that quitting may wait for one,
  // and never behind a name lookup. `owners` is used on that thread only.
  LoopbackPeerOwners owners;
  asio::thread_pool ownerChecks{1};  // destroyed before `io`: what waits on it holds sockets of `io`
  RelayResolver resolver;           // on the I/O thread; destroyed before `io`, which its lookups deliver to
  std::thread thread;
};

namespace {

constexpr auto kShortageBackOff = std::chrono::milliseconds(100);

// The answer owed to whoever asked for a check of the pool proxy: given once, by the check, or as "cannot be
// reached" by whatever ends the check otherwise, at the latest as its last holder lets it go (a check destroyed
// unresumed with the relay's loop included).
class OwedAnswer {
 public:
  explicit OwedAnswer(std::function<void(bool)> done) : done_(std::move(done)) {}
  ~OwedAnswer() {
    try {
      give(false);
    } catch (...) {
      // The asker's own handler failed: there is nothing left to give.
    }
  }
  OwedAnswer(const OwedAnswer&) = delete;
  OwedAnswer& operator=(const OwedAnswer&) = delete;
  void give(bool answers) {
    if (auto call = std::exchange(done_, nullptr)) call(answers);
  }

 private:
  std::function<void(bool)> done_;
};

}  // namespace

struct RelayEndpointState final : RelayHost, std::enable_shared_from_this<RelayEndpointState> {
  RelayEndpointState(AuthProxy upstreamProxy, const RelayOptions& relayOptions, RelayCore& relayCore,
                     std::uint16_t listenPort, std::shared_ptr<std::atomic<std::size_t>> refusedCount)
      : upstream_(std::move(upstreamProxy)),
        options_(relayOptions),
        port(listenPort),
        refused(std::move(refusedCount)),
        core(&relayCore),
        io(relayCore.io),
        owners(relayCore.owners),
        ownerChecks(relayCore.ownerChecks),
        resolver(relayCore.resolver) {}

  const AuthProxy& upstream() const override { return upstream_; }
  const RelayOptions& options() const override { return options_; }

  // An owner that could not be looked up for want of a descriptor is looked up again once some may be free, until
  // a head would have been due: a shortage makes a connection wait, and never makes it another user's.
  Task<PeerOwner> peerOwner(sockaddr_in peer, sockaddr_in self) override {
    const auto deadline = Clock::now() + options_.headTimeout;
    asio::steady_timer backOff(io);
    PeerOwner owner;
    for (;;) {
      // The job captures only what is trivially destructible: GCC 12 may destroy a temporary in a co_await
      // expression twice.
      owner = co_await offload(ownerChecks, io, [finder = &owners, answer = &options_.ownerOf, peer, self]() noexcept {
        try {
          return *answer ? (*answer)(peer, self) : finder->ownerOf(peer, self);
        } catch (...) {
          // The kernel's tables could not be read (no memory, say): asked again like any unchecked owner.
          return PeerOwner{PeerOwner::Kind::unchecked};
        }
      });
      if (owner.kind != PeerOwner::Kind::unchecked || stopping || Clock::now() + kShortageBackOff >= deadline) break;
      backOff.expires_after(kShortageBackOff);
      co_await backOff.async_wait(noThrow);
    }
    if (owner.kind == PeerOwner::Kind::nobody ||
        (owner.kind == PeerOwner::Kind::user && owner.uid != options_.allowedUser))
      ++*refused;
    co_return owner;
  }

  // Closing the endpoint ends the wait for a lookup too.
  Task<std::vector<RelayAddress>> upstreamAddresses(Clock::time_point deadline) override {
    asio::steady_timer wait(io, deadline);
    if (stopping) co_return std::vector<RelayAddress>();
    const Listed<asio::steady_timer> listed(lookupWaits, wait);
    co_return co_await resolver.addresses(upstream_.host, upstream_.port, wait);
  }

  void forgetUpstreamAddresses() override { resolver.forget(upstream_.host, upstream_.port); }

  bool isOpen() const {
    std::lock_guard lock(mutex);
    return !closed && listening;
  }

  // Ends the listener and every connection and check of this endpoint at once.
  void close() {
    RelayCore* running = nullptr;
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      closed = true;
      running = std::exchange(core, nullptr);
    }
    if (running == nullptr) return;
    auto stop = [this] {
      stopping = true;
      std::error_code ignored;
      if (acceptor) acceptor->close(ignored);
      for (auto* sockets : live) sockets->close();
      for (auto* socket : checks) socket->close(ignored);
      for (auto* wait : lookupWaits) wait->cancel();
      wake();
    };
    running->runOnLoop(stop, closing);
  }

  void wake() {
    if (waker) waker->cancel();
  }

  // Waits until `until`, or until a connection ends or the endpoint closes.
  Task<void> pause(asio::steady_timer& timer, Clock::time_point until) {
    timer.expires_at(until);
    const Pointed<asio::steady_timer> waiting(waker, timer);
    co_await timer.async_wait(noThrow);
  }

  // Ends listening on every way out of the accept loop: the listener closes at once (no connection is taken into its
  // queue for a loop that has gone), and the endpoint says it no longer listens. One whose loop failed (anything but
  // a shortage, which `serve` takes) is not open any more, and its tab's proxy check answers so.
  struct ListenerEnds {
    ~ListenerEnds() {
      std::error_code ignored;
      listener.close(ignored);
      std::lock_guard lock(endpoint.mutex);
      endpoint.listening = false;
    }
    RelayEndpointState& endpoint;
    asio::ip::tcp::acceptor& listener;
  };

  Task<void> acceptLoop(std::unique_ptr<asio::ip::tcp::acceptor> listener) {
    const ListenerEnds ends{*this, *listener};
    const Pointed<asio::ip::tcp::acceptor> listed(acceptor, *listener);
    const auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor);
    bool shortageLogged = false;
    while (!stopping) {
      // At the cap, the next connection waits in the listen queue until one ends.
      if (live.size() >= options_.maxConnections) {
        co_await pause(timer, Clock::time_point::max());
        continue;
      }
      const auto [waitError] = co_await listener->async_wait(asio::ip::tcp::acceptor::wait_read, noThrow);
      if (stopping || waitError == asio::error::operation_aborted) break;
      // Each connection is accepted with the descriptor its pool proxy's socket will need, or not at all: without
      // descriptors the listener waits for some to come free instead of trying again at once.
      Fd reserve = reserveDescriptor();
      Fd accepted(reserve ? ::accept4(listener->native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK) : -1);
      if (!accepted) {
        const std::error_code error(reserve ? errno : EMFILE, asio::error::get_system_category());
        if (error == asio::error::would_block || error == asio::error::try_again) continue;
        if (isResourceShortage(error)) {
          if (!std::exchange(shortageLogged, true))
            TB_LOG_WARNING("Proxy relay: out of descriptors; new connections wait until some are free");
          co_await pause(timer, Clock::now() + kShortageBackOff);
        }
        continue;
      }
      shortageLogged = false;
      serve(std::move(accepted), std::move(reserve));
    }
  }

  // `accepted` is closed on every way out but the connection's start, which hands it to the connection's socket: a
  // connection that cannot start ends, and its client sees it end. A shortage (no memory for one more connection)
  // refuses that connection only; anything else thrown is a fault that ends the listener, which then says so.
  void serve(Fd accepted, Fd reserve) {
    try {
      auto sockets = std::make_shared<RelayConnectionSockets>(Socket(io));
      std::error_code error;
      sockets->client.assign(asio::ip::tcp::v4(), accepted.get(), error);
      if (error) return;
      accepted.release();
      sockets->client.set_option(asio::ip::tcp::no_delay(true), error);
      if (options_.startingConnection) options_.startingConnection();
      asio::co_spawn(io, serveOne(shared_from_this(), sockets, std::move(reserve)),
                     [](std::exception_ptr failure) { logFailure("Proxy relay: ", failure); });
    } catch (const std::exception&) {
      // No memory for one more connection: it is refused, the others go on.
      logFailure("Proxy relay refused a connection: ", std::current_exception());
    }
  }

  // A connection among the endpoint's live ones (which its close ends) while its coroutine runs: listed once that
  // has started, so that one that never started is not, and on every way out of it, an exception's included, its
  // sockets closed and its place free.
  class LiveConnection {
   public:
    LiveConnection(RelayEndpointState& endpoint, RelayConnectionSockets& sockets)
        : endpoint_(endpoint), sockets_(sockets) {
      endpoint_.live.insert(&sockets_);
    }
    ~LiveConnection() {
      sockets_.close();
      endpoint_.live.erase(&sockets_);
      // A place is free: the listener may take the next connection. (A closed endpoint's listener takes none; its
      // coroutines may be going with the loop.)
      if (!endpoint_.stopping) endpoint_.wake();
    }
    LiveConnection(const LiveConnection&) = delete;
    LiveConnection& operator=(const LiveConnection&) = delete;

   private:
    RelayEndpointState& endpoint_;
    RelayConnectionSockets& sockets_;
  };

  // Coroutines of their own, not lambdas: GCC 12 destroys a coroutine lambda's captures twice.
  static Task<void> serveOne(std::shared_ptr<RelayEndpointState> self,
                             std::shared_ptr<RelayConnectionSockets> sockets, Fd reserve) {
    const LiveConnection listed(*self, *sockets);
    co_await serveRelayConnection(*self, *sockets, reserve);
  }

  static Task<void> check(std::shared_ptr<RelayEndpointState> self, std::shared_ptr<OwedAnswer> done) {
    Socket probe(co_await asio::this_coro::executor);
    const Listed<Socket> listed(self->checks, probe);
    const auto addresses = co_await self->upstreamAddresses(Clock::now() + self->options_.probeTimeout);
    bool answers = false;
    if (!self->stopping) answers = co_await probeUpstream(probe, addresses, self->upstream_, self->options_.probeTimeout);
    done->give(answers);
  }

  // Whoever asks is answered once: by the check, or that the proxy cannot be reached when the endpoint no longer
  // listens or the check fails on its way (`OwedAnswer`).
  void checkUpstream(std::function<void(bool)> done) {
    RelayCore* running = nullptr;
    {
      std::lock_guard lock(mutex);
      if (listening) running = core;
    }
    std::shared_ptr<OwedAnswer> owed;
    try {
      owed = std::make_shared<OwedAnswer>(std::move(done));
    } catch (const std::exception&) {
      done(false);  // still the caller's: no memory to hold it
      return;
    }
    if (running == nullptr) return;
    try {
      asio::co_spawn(running->io, check(shared_from_this(), owed), [owed](std::exception_ptr failure) {
        owed->give(false);
        logFailure("Proxy relay: ", failure);
      });
    } catch (const std::exception&) {
      logFailure("Proxy relay could not check its proxy: ", std::current_exception());
    }
  }

  const AuthProxy upstream_;
  const RelayOptions options_;
  const std::uint16_t port;
  const std::shared_ptr<std::atomic<std::size_t>> refused;

  mutable std::mutex mutex;
  bool closed = false;
  bool listening = true;  // until the accept loop has ended
  RelayCore* core;  // while open
  const std::shared_ptr<SpareMemory> closing = std::make_shared<SpareMemory>();  // for `close` to reach the loop

  // On the I/O thread only. `io` outlives every coroutine of the endpoint, while `core` is cleared by a close
  // from another thread before the loop has stopped the listener.
  asio::io_context& io;
  LoopbackPeerOwners& owners;  // on `ownerChecks`' thread only
  asio::thread_pool& ownerChecks;
  RelayResolver& resolver;
  bool stopping = false;
  asio::ip::tcp::acceptor* acceptor = nullptr;
  std::unordered_set<RelayConnectionSockets*> live;
  std::unordered_set<Socket*> checks;
  std::unordered_set<asio::steady_timer*> lookupWaits;
  asio::steady_timer* waker = nullptr;
};

RelayEndpoint::RelayEndpoint(std::shared_ptr<RelayEndpointState> state) : state_(std::move(state)) {}
RelayEndpoint::~RelayEndpoint() { state_->close(); }
std::uint16_t RelayEndpoint::port() const { return state_->port; }
bool RelayEndpoint::isOpen() const { return state_->isOpen(); }
void RelayEndpoint::checkUpstream(std::function<void(bool answers)> done) { state_->checkUpstream(std::move(done)); }

bool upstreamAnswers(const AuthProxy& upstream, int stopFd, std::chrono::milliseconds timeout) {
  asio::io_context io(1);
  Socket probe(io);
  asio::posix::stream_descriptor stop(io);
  Fd copy(::dup(stopFd));
  if (!copy) return false;
  std::error_code error;
  stop.assign(copy.get(), error);
  if (error) return false;  // a check that could not be stopped is not made
  copy.release();
  // The stop signal closes the check's socket, which ends the check at once.
  stop.async_wait(asio::posix::stream_descriptor::wait_read, [&probe](std::error_code signalled) {
    std::error_code ignored;
    if (!signalled) probe.close(ignored);
  });
  std::vector<RelayAddress> addresses;
  try {
    addresses = resolveUpstream(upstream.host, upstream.port);
  } catch (const std::exception&) {
    // The lookup could not be made: no proxy to ask.
    logFailure("Proxy relay: ", std::current_exception());
    return false;
  }
  bool answers = false;
  asio::co_spawn(io, probeUpstream(probe, addresses, upstream, timeout),
                 [&](std::exception_ptr failure, bool answered) {
                   logFailure("Proxy relay: ", failure);
                   answers = !failure && answered;
                   std::error_code ignored;
                   stop.cancel(ignored);
                 });
  io.run();
  return answers;
}

ProxyRelay::ProxyRelay() : ProxyRelay(Options{::geteuid()}) {}

ProxyRelay::ProxyRelay(Options options) : options_(std::move(options)) {}

ProxyRelay::~ProxyRelay() {
  std::vector<std::shared_ptr<RelayEndpointState>> open;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : endpoints_)
      if (auto state = weak.lock()) open.push_back(std::move(state));
    endpoints_.clear();
  }
  for (const auto& state : open) state->close();
  // The connections end on their closed sockets; what still waits is dropped with the loop, and a name lookup still
  // running finishes on its own and delivers nowhere.
  core_.reset();
}

std::unique_ptr<RelayEndpoint> ProxyRelay::openEndpoint(const AuthProxy& upstream) {
  // Failing to open is an answer (none), not an exception: it is expected when descriptors run out.
  const auto failed = [](const std::string& what, const std::error_code& error) -> std::unique_ptr<RelayEndpoint> {
    TB_LOG_ERROR("Proxy relay could not open an endpoint: " + what + ": " + error.message());
    return nullptr;
  };
  try {
    if (!core_) core_ = std::make_unique<RelayCore>(options_);
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return failed("relay socket", std::error_code(errno, std::generic_category()));
    auto listener = std::make_unique<asio::ip::tcp::acceptor>(core_->io);
    std::error_code error;
    listener->assign(asio::ip::tcp::v4(), fd.get(), error);
    if (error) return failed("relay socket", error);
    fd.release();  // the listener's now
    // 127.0.0.1 only: no other host can reach an endpoint.
    listener->bind({asio::ip::address_v4::loopback(), 0}, error);
    if (!error) listener->listen(SOMAXCONN, error);
    const auto bound = error ? asio::ip::tcp::endpoint() : listener->local_endpoint(error);
    if (error) return failed("relay listen", error);

    auto state = std::make_shared<RelayEndpointState>(upstream, options_, *core_, bound.port(), refused_);
    // The endpoint has its owner before its loop starts: whatever fails from here closes it.
    auto endpoint = std::make_unique<RelayEndpoint>(state);
    {
      std::lock_guard lock(mutex_);
      std::erase_if(endpoints_, [](const auto& weak) { return weak.expired(); });
      endpoints_.push_back(state);
    }
    // The completion handler holds the endpoint until its accept loop has ended: the loop resumes on the I/O thread
    // after a close, when the last outside owner may already be gone.
    asio::co_spawn(core_->io, state->acceptLoop(std::move(listener)),
                   [state](std::exception_ptr failure) { logFailure("Proxy relay: ", failure); });
    return endpoint;
  } catch (const std::exception&) {
    // No memory or no thread for the relay: the tab is refused, the program goes on.
    logFailure("Proxy relay could not open an endpoint: ", std::current_exception());
    return nullptr;
  }
}

std::size_t ProxyRelay::openEndpointCount() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& weak : endpoints_)
    if (auto state = weak.lock(); state && state->isOpen()) ++count;
  return count;
}

}  // namespace tamberlyne::proxy
