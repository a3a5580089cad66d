/*
 * Keeps the account's premium proxies current. refreshPremiumProxies bumps generation_ and asks
 * the secret store for the account key. fetchWithKey then runs the fetch through work_ on a worker
 * thread. finish, back on the main loop, lets only the newest generation call publish, which
 * decodes the reply and sets proxies or, through fail, empties them. generation_ and alive_ let
 * shutdown and newer refreshes silence older callbacks.
 */
#include "proxy/PremiumProxyRepository.h"

#include <algorithm>

#include "core/CrashReportingManager.h"
#include "core/Logger.h"
#include "core/MainLoop.h"
#include "core/ServicesConfig.h"
#include "core/Text.h"
#include "proxy/PremiumProxyPayload.h"

namespace tamberlyne::proxy {

PremiumProxyRepository::PremiumProxyRepository(ProxyService& service, core::SecretStore& secrets)
    : service_(service), secrets_(secrets) {}

PremiumProxyRepository::~PremiumProxyRepository() { shutdown(); }

// Function-local statics are built once on first call, the service before the repository that
// keeps a reference to it.
PremiumProxyRepository& PremiumProxyRepository::shared() {
  static ProxyService service(core::APIClient::shared(), core::ServicesConfig::current().premiumServiceBaseURL,
                              core::ServicesConfig::current().allowLoopbackHttp);
  static PremiumProxyRepository repository(service, core::SecretStore::standard());
  return repository;
}

void PremiumProxyRepository::refreshPremiumProxies(std::function<void()> done) {
  // Example: refreshes numbered 1 and 2 overlap; when the key for 1 arrives, 1 differs from 2, so
  // refresh 1 only runs its done.
  const std::uint64_t generation = ++generation_;  // any refresh still running is overtaken
  // The key is looked up for this refresh only, without waiting on the main loop: a locked or slow keyring delays
  // the list, never the window.
  std::weak_ptr<bool> alive = alive_;
  secrets_.lookUpAccountKey([this, alive, generation, done = std::move(done)](std::optional<std::string> key) mutable {
    // Checked first: after shutdown or destruction the captured this must not be touched, and done
    // is not run.
    if (alive.expired()) return;
    if (generation != generation_) {  // overtaken while the key was looked up: the newer refresh publishes
      if (done) done();
      return;
    }
    fetchWithKey(generation, key, std::move(done));
  });
}

void PremiumProxyRepository::fetchWithKey(std::uint64_t generation, const std::optional<std::string>& key,
                                          std::function<void()> done) {
  // A missing or blank key gives an empty list without any request.
  if (!key || core::isBlank(*key)) {
    proxies.set({});
    // An overtaken fetch will never clear the flag, so a blank key does.
    if (isLoading.get()) isLoading.set(false);
    if (done) done();
    return;
  }
  isLoading.set(true);
  // The third function maps a failure reason into the same FetchOutcome shape as a failed request.
  work_.run([this, key = *key]() -> FetchOutcome { return service_.getPremiumProxies(key); },
            [this, generation, done = std::move(done)](FetchOutcome outcome) {
              finish(generation, std::move(outcome), done);
            },
            [](const std::string& reason) -> FetchOutcome {
              return core::ServiceFailure{core::HttpError{core::HttpErrorKind::other, reason}};
            });
}

void PremiumProxyRepository::finish(std::uint64_t generation, FetchOutcome outcome,
                                    const std::function<void()>& done) {
  // An overtaken result is thrown away and leaves isLoading to the newer refresh, but done still
  // runs.
  if (generation == generation_) {
    publish(std::move(outcome));
    isLoading.set(false);
  }
  if (done) done();
}

void PremiumProxyRepository::publish(FetchOutcome outcome) {
  if (auto* failure = std::get_if<core::ServiceFailure>(&outcome)) {
    proxies.set({});
    TB_LOG_WARNING("PremiumProxyRepository: fetch failed (silent) - " + core::description(*failure));
    return;
  }
  auto decoded = decodePremiumPayload(std::get<std::string>(outcome), PremiumPayloadCipherSettings::fromServicesConfig());
  if (auto* error = std::get_if<PremiumProxyDecryptError>(&decoded)) return fail(*error);
  auto& rows = std::get<std::vector<DecryptedPremiumProxy>>(decoded);
  // A reply that decodes to zero rows goes through fail like any decoding error.
  if (rows.empty()) return fail(PremiumProxyDecryptError::emptyProxyList);
  proxies.set(std::move(rows));
  TB_LOG_INFO("PremiumProxyRepository: fetched " + std::to_string(proxies.get().size()) + " premium proxy row(s)");
}

void PremiumProxyRepository::fail(PremiumProxyDecryptError error) {
  proxies.set({});
  // An empty allocation is an ordinary account state, so it is logged at info level and not
  // recorded as a non-fatal error.
  if (error == PremiumProxyDecryptError::emptyProxyList) {
    TB_LOG_INFO("PremiumProxyRepository: no premium proxies are allocated to this account");
    return;
  }
  TB_LOG_ERROR("PremiumProxyRepository: payload decode/decrypt failed unexpectedly - " + description(error));
  core::CrashReportingManager::shared().recordNonFatal(core::NonFatalError{
      "PremiumProxyDecryptError", static_cast<std::int64_t>(error), description(error), {}});
}

std::vector<AuthProxy> PremiumProxyRepository::premiumAuthProxies() const {
  std::vector<AuthProxy> result;
  result.reserve(proxies.get().size());
  for (const auto& row : proxies.get()) {
    // A row with port -1 becomes 0 and one with 70000 becomes 65535 before narrowing to uint16_t.
    const auto port = std::clamp<std::int64_t>(row.port, 0, 65535);
    result.push_back(AuthProxy{core::Uuid::random(), row.ipAddress, static_cast<std::uint16_t>(port), row.username,
                               row.password});
  }
  return result;
}

void PremiumProxyRepository::shutdown() {
  ++generation_;
  // Replacing the shared_ptr releases the old one, so the weak copies held by pending key
  // callbacks expire.
  alive_ = std::make_shared<bool>(true);  // key answers still on their way find their token expired
  work_.dropAll();  // results already posted are dropped too
}

}  // namespace tamberlyne::proxy
