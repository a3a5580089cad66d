/*
 * Keeps a map of active remote values, seeded from a cache file at construction, and refreshes it
 * over HTTP once the minimum interval has passed. fetchAndActivate queues each completion as a
 * waiter, and one request runs through the background work. activate turns that request's result
 * into new active values or an error, and finish hands the single result to every waiter. Reads
 * look in the active values first, then in the defaults; only text and boolean members are kept,
 * and booleans can be read back from text.
 */
#include "core/HttpRemoteConfigClient.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/BackgroundWork.h"
#include "core/Logger.h"
#include "core/Paths.h"
#include "core/ServicesConfig.h"
#include "core/Text.h"

namespace tamberlyne::core {
namespace {

using Values = std::map<std::string, RemoteValue>;
using TimePoint = std::chrono::system_clock::time_point;

// A boolean becomes "true" or "false", so stringValue of a key holding false gives "false".
std::optional<std::string> asText(const RemoteValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::get<bool>(value) ? "true" : "false";
}

// Text is trimmed and lower-cased first: " TRUE\n" and "1" read as true, while "yes" and "0" read
// as false.
bool asBool(const RemoteValue& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  const auto text = toLowerAscii(trimWhitespaceAndNewlines(std::get<std::string>(value)));
  return text == "true" || text == "1";
}

// Text and boolean members of a JSON object; members of other types are skipped.
Values valuesOf(const nlohmann::json& object) {
  Values values;
  for (const auto& [key, value] : object.items()) {
    if (value.is_string()) values.emplace(key, value.get<std::string>());
    if (value.is_boolean()) values.emplace(key, value.get<bool>());
  }
  return values;
}

nlohmann::json toJson(const Values& values) {
  auto object = nlohmann::json::object();
  for (const auto& entry : values) {
    std::visit([&](const auto& v) { object[entry.first] = v; }, entry.second);
  }
  return object;
}

}  // namespace

struct HttpRemoteConfigClient::State {
  Options options;
  std::shared_ptr<HttpTransport> transport;
  // Until setMinimumFetchInterval is called, a fetch within an hour of the last successful one is
  // answered from the values already active.
  std::chrono::seconds minimumFetchInterval{3600};
  Values defaults;
  Values active;
  std::optional<TimePoint> lastFetchTime;  // of the last successful fetch, kept in the cache file
  // Completions of every fetchAndActivate call made while a request is under way; finish empties
  // the list.
  std::vector<std::function<void(const RemoteFetchResult&)>> waiters;
  bool inFlight = false;
  BackgroundWork work;  // last: goes first, waiting for a running request

  void loadCache();
  void saveCache() const;
  bool intervalHasPassed() const;
  RemoteFetchResult activate(const HttpResult& result);
  void finish(const RemoteFetchResult& result);
};

void HttpRemoteConfigClient::State::loadCache() {
  if (options.cacheFile.empty()) return;
  // A cache that cannot even be looked up (a folder left to another user, a link loop, a name too long) is as
  // unreadable as a damaged one.
  std::error_code error;
  const bool present = std::filesystem::exists(options.cacheFile, error);
  // When the lookup itself fails, present is false with error set, so the file falls through to
  // the unreadable branch below and the defaults stay in use.
  if (!present && !error) return;  // never fetched
  const auto text = present ? readFile(options.cacheFile) : std::nullopt;
  const auto cache = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!cache.is_object() || !cache.contains("entries") || !cache["entries"].is_object()) {
    TB_LOG_ERROR("RemoteConfig: the cached remote configuration is unreadable - starting from the defaults");
    return;
  }
  // The cached entries become active at once, so reads made before any fetch see what was fetched
  // last.
  active = valuesOf(cache["entries"]);
  if (cache.contains("fetchedAt") && cache["fetchedAt"].is_number_integer()) {
    // Only times the clock can hold; anything else (a damaged file) counts as never fetched.
    const auto seconds = cache["fetchedAt"].get<std::int64_t>();
    constexpr std::int64_t kLatest = std::chrono::duration_cast<std::chrono::seconds>(TimePoint::duration::max()).count();
    // A file saved before any successful fetch holds 0 here, which this test turns back into no
    // fetch time.
    if (seconds > 0 && seconds < kLatest) lastFetchTime = TimePoint(std::chrono::seconds(seconds));
  }
}

void HttpRemoteConfigClient::State::saveCache() const {
  if (options.cacheFile.empty()) return;
  nlohmann::json cache;
  cache["fetchedAt"] =
      lastFetchTime ? std::chrono::duration_cast<std::chrono::seconds>(lastFetchTime->time_since_epoch()).count() : 0;
  cache["entries"] = toJson(active);
  std::string error;
  // A failure to make the folder private or to write the file is only logged; the new values stay
  // active in memory.
  if (!ensurePrivateDirectory(options.cacheFile.parent_path()) ||
      !writeFileAtomically(options.cacheFile, cache.dump(), &error)) {
    TB_LOG_ERROR("RemoteConfig: could not keep the remote configuration on disk - " + error);
  }
}

bool HttpRemoteConfigClient::State::intervalHasPassed() const {
  if (!lastFetchTime) return true;
  const auto now = options.clock();
  // A fetch time in the future means the clock was set back: do not stay throttled for that long.
  if (*lastFetchTime > now) return true;
  // With the default interval of 3600 s, a fetch at 10:00 throttles until exactly 11:00, where >=
  // lets the next one through.
  return now - *lastFetchTime >= minimumFetchInterval;
}

RemoteFetchResult HttpRemoteConfigClient::State::activate(const HttpResult& result) {
  // On every failure the active values and fetch time are left as they were, so earlier values
  // keep being served.
  if (!result.ok()) {
    const auto message = result.error ? result.error->message : std::string("unknown error");
    return RemoteConfigError{RemoteConfigError::transport, "The remote configuration could not be fetched: " + message};
  }
  if (result.response->status != 200) {
    return RemoteConfigError{RemoteConfigError::httpStatus, "The remote configuration service answered with HTTP " +
                                                               std::to_string(result.response->status) + "."};
  }
  const auto document = nlohmann::json::parse(result.response->body, nullptr, false);
  if (!document.is_object()) {
    return RemoteConfigError{RemoteConfigError::invalidDocument,
                             "The remote configuration service sent a reply that is not a JSON object."};
  }
  // Replaces all active values: a key the reply leaves out is no longer active and falls back to
  // its default.
  active = valuesOf(document);
  // The time is set before saveCache so that the file records this fetch.
  lastFetchTime = options.clock();
  saveCache();
  return RemoteFetchStatus::fetchedFromRemote;
}

void HttpRemoteConfigClient::State::finish(const RemoteFetchResult& result) {
  inFlight = false;
  // Waiters are taken out before any is called, so a completion that calls fetchAndActivate again
  // starts a fresh list and, with inFlight already false, a fresh request; clear leaves the
  // moved-from vector empty.
  auto done = std::move(waiters);
  waiters.clear();
  for (auto& completion : done) {
    if (completion) completion(result);
  }
}

HttpRemoteConfigClient::Options HttpRemoteConfigClient::defaultOptions() {
  Options options;
  options.url = ServicesConfig::current().remoteConfigURL;
  options.allowLoopbackHttp = ServicesConfig::current().allowLoopbackHttp;
  options.cacheFile = cacheDirectory() / "remote-config.json";
  return options;
}

HttpRemoteConfigClient::HttpRemoteConfigClient(Options options, std::shared_ptr<HttpTransport> transport)
    : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  state_->transport = std::move(transport);
  state_->loadCache();
}

HttpRemoteConfigClient::~HttpRemoteConfigClient() = default;

void HttpRemoteConfigClient::setMinimumFetchInterval(std::chrono::seconds interval) {
  state_->minimumFetchInterval = interval;
}

void HttpRemoteConfigClient::setDefaults(const std::map<std::string, RemoteValue>& defaults) {
  // Merges: a key given again is overwritten, and keys set by earlier calls stay.
  for (const auto& [key, value] : defaults) state_->defaults[key] = value;
}

void HttpRemoteConfigClient::fetchAndActivate(std::function<void(const RemoteFetchResult&)> completion) {
  auto& state = *state_;
  // Completions never outlive the client: the state's background work drops what arrives after it.
  if (!state.inFlight && !state.intervalHasPassed()) {
    // The values fetched last are already active.
    state.work.post([completion = std::move(completion)] {
      // Even inside the interval the answer comes through the background work, never before
      // fetchAndActivate returns.
      if (completion) completion(RemoteFetchStatus::usingPreFetchedData);
    });
    return;
  }
  state.waiters.push_back(std::move(completion));
  // Two calls made before the answer both land in waiters and receive the same result from one
  // request.
  if (state.inFlight) return;  // joins the request already under way
  // Set even when the address is empty, so calls made before the posted error arrives join it.
  state.inFlight = true;

  if (state.options.url.empty()) {
    state.work.post([&state] {
      state.finish(RemoteConfigError{RemoteConfigError::disabled, "Remote configuration is switched off."});
    });
    return;
  }
  HttpRequest request;
  request.url = state.options.url;
  request.timeout = state.options.timeout;
  request.maxBodyBytes = state.options.maxBodyBytes;
  request.ignoreCache = true;
  request.allowLoopbackHttp = state.options.allowLoopbackHttp;
  // The transport call gets its own copies of the transport pointer and the request; its result
  // then passes through activate and finish.
  state.work.run([transport = state.transport, request = std::move(request)] { return transport->perform(request); },
                 [&state](const HttpResult& result) { state.finish(state.activate(result)); }, failedRequest);
}

std::string HttpRemoteConfigClient::stringValue(const std::string& key) const {
  // asText gives a value for both alternatives, so the dereference always has one.
  if (auto it = state_->active.find(key); it != state_->active.end()) return *asText(it->second);
  if (auto it = state_->defaults.find(key); it != state_->defaults.end()) return *asText(it->second);
  // A key in neither map reads as empty text, just as boolValue gives false.
  return "";
}

bool HttpRemoteConfigClient::boolValue(const std::string& key) const {
  if (auto it = state_->active.find(key); it != state_->active.end()) return asBool(it->second);
  if (auto it = state_->defaults.find(key); it != state_->defaults.end()) return asBool(it->second);
  return false;
}

}  // namespace tamberlyne::core
