#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/HttpTransport.h"
#include "core/RemoteConfigClient.h"

namespace tamberlyne::core {

// Our remote-configuration client. It GETs a JSON object of text and boolean values from the remote-configuration
// address on a worker thread, keeps the activated values and the time of the last successful fetch in a cache file
// (mode 0600: the values hold pool passwords) and loads that file at construction, so values and the minimum fetch
// interval survive restarts. Overlapping fetches share one request.
class HttpRemoteConfigClient final : public RemoteConfigClient {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  struct Options {
    std::string url;                       // empty: remote configuration is switched off
    std::filesystem::path cacheFile;       // where activated values are kept
    std::chrono::milliseconds timeout{30'000};
    std::size_t maxBodyBytes = 1024 * 1024;
    bool allowLoopbackHttp = false;        // tests and the demo serve plain http on loopback
    Clock clock = [] { return std::chrono::system_clock::now(); };
  };

  // The client for the services file's address and the cache folder.
  static Options defaultOptions();

  HttpRemoteConfigClient(Options options, std::shared_ptr<HttpTransport> transport);
  // Waits for a running request to end; its completion is then dropped.
  ~HttpRemoteConfigClient() override;

  void setMinimumFetchInterval(std::chrono::seconds interval) override;
  void setDefaults(const std::map<std::string, RemoteValue>& defaults) override;
  void fetchAndActivate(std::function<void(const RemoteFetchResult&)> completion) override;
  std::string stringValue(const std::string& key) const override;
  bool boolValue(const std::string& key) const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tamberlyne::core
