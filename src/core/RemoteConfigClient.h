#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace tamberlyne::core {

// A remote value: a document text or a switch.
using RemoteValue = std::variant<std::string, bool>;

// How a fetch-and-activate succeeded: fetched from the service now, or activated from data fetched earlier.
enum class RemoteFetchStatus { fetchedFromRemote, usingPreFetchedData };
std::string toString(RemoteFetchStatus status);  // "fetchedFromRemote", "usingPreFetchedData"

// Why a fetch-and-activate failed. The description never holds the address's query or the reply's body.
struct RemoteConfigError {
  enum Code : std::int64_t { disabled = 1, transport = 2, httpStatus = 3, invalidDocument = 4 };
  std::int64_t code = transport;
  std::string localizedDescription;
  bool operator==(const RemoteConfigError&) const = default;
};

using RemoteFetchResult = std::variant<RemoteFetchStatus, RemoteConfigError>;

// The remote-configuration client: registered defaults, a minimum fetch interval and the active values.
// Main loop only; completions run on the main loop.
class RemoteConfigClient {
 public:
  virtual ~RemoteConfigClient() = default;
  virtual void setMinimumFetchInterval(std::chrono::seconds interval) = 0;
  // Adds (or replaces) the registered defaults; a fetch never changes them.
  virtual void setDefaults(const std::map<std::string, RemoteValue>& defaults) = 0;
  // Fetches when the interval has passed (else activates what was fetched last) and activates; never throws.
  virtual void fetchAndActivate(std::function<void(const RemoteFetchResult&)> completion) = 0;
  // The active value of the key as text, else the registered default, else "".
  virtual std::string stringValue(const std::string& key) const = 0;
  // The active value as a switch (true, or the text "true"/"1", any case), else the registered default, else false.
  virtual bool boolValue(const std::string& key) const = 0;
};

}  // namespace tamberlyne::core
