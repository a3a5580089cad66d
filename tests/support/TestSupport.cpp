/*
 * Implements the shared fakes and fixtures. Each recorder keeps what it was given in plain
 * members, with those that other threads touch behind a mutex. Each fixture installs a
 * process-wide hook in its constructor and undoes it in its destructor, so the hook is in force
 * only while the object lives. queryValue parses a URL with GLib and splits its query by hand.
 */
#include "TestSupport.h"

#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "core/BackgroundWork.h"
#include "core/MainLoop.h"

namespace tamberlyne::testing {

CapturingLogSink::CapturingLogSink() {
  // Each line is appended under the mutex so that lines() and contains() can read while writers
  // log. The sink this replaces is kept in previous_ and put back by the destructor.
  previous_ = core::setLogSink([this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}
CapturingLogSink::~CapturingLogSink() { core::setLogSink(std::move(previous_)); }

std::vector<std::string> CapturingLogSink::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}
bool CapturingLogSink::contains(const std::string& fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : lines_) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}
void CapturingLogSink::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::vector<std::string> RecordingAnalyticsClient::names() const {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name);
  return out;
}

void RecordingCrashReporter::setCollectionEnabled(bool enabled) {
  std::lock_guard lock(mutex);
  collectionEnabled = enabled;
}
void RecordingCrashReporter::setCustomValue(const nlohmann::json& value, const std::string& key) {
  std::lock_guard lock(mutex);
  customValues.emplace_back(key, value);
}
void RecordingCrashReporter::setUserID(const std::string& id) {
  std::lock_guard lock(mutex);
  userID = id;
}
void RecordingCrashReporter::log(const std::string& breadcrumb) {
  std::lock_guard lock(mutex);
  breadcrumbs.push_back(breadcrumb);
}
void RecordingCrashReporter::record(const core::NonFatalError& error) {
  std::lock_guard lock(mutex);
  nonFatals.push_back(error);
}
std::optional<nlohmann::json> RecordingCrashReporter::customValue(const std::string& key) const {
  std::lock_guard lock(mutex);
  // The search runs from the end, so a key set twice answers with its later value.
  for (auto it = customValues.rbegin(); it != customValues.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  return std::nullopt;
}

std::optional<core::PreferenceValue> MemoryKeyValueStore::value(const std::string& key) const {
  auto it = values.find(key);
  // A stored JSON null reads as absent, the same as a missing key.
  if (it == values.end() || it->is_null()) return std::nullopt;
  return *it;
}
void MemoryKeyValueStore::setValue(std::optional<core::PreferenceValue> value, const std::string& key) {
  // Storing nullopt or a JSON null erases the key instead of keeping a null entry.
  if (value && !value->is_null()) {
    values[key] = *value;
  } else {
    values.erase(key);
  }
}

TelemetryFixture::TelemetryFixture() {
  core::AnalyticsManager::setClient(&analytics);
  core::CrashReportingManager::setSharedForTesting(&crashManager);
  core::setMainLoop(&loop);
}
TelemetryFixture::~TelemetryFixture() {
  core::setMainLoop(nullptr);
  core::CrashReportingManager::setSharedForTesting(nullptr);
  core::AnalyticsManager::setClient(nullptr);
}

ThreadStartsFail::ThreadStartsFail() {
  core::BackgroundWork::setThreadStarterForTesting([](std::function<void()>) -> std::thread {
    // EAGAIN is what std::thread's constructor reports when the system cannot start another
    // thread.
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
}

// The failing starter lasts only until the destructor hands nullptr to the same setter.
ThreadStartsFail::~ThreadStartsFail() { core::BackgroundWork::setThreadStarterForTesting(nullptr); }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tamberlyne-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
TempDir::~TempDir() {
  std::error_code ec;
  // The owner gets full rights on the folder first, so remove_all can enter it even if a test took
  // those rights away. Errors go to ec rather than becoming exceptions.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

RefusingPort::RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // No SO_REUSEADDR: with it another socket asking for it too could share the port.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("no port on 127.0.0.1 could be bound");
  }
  // The zeroed port let the kernel pick a free one, which getsockname has read back. Since the
  // socket never listens, connections to that port are refused.
  port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

std::optional<std::string> queryValue(const std::string& address, const std::string& key) {
  // G_URI_FLAGS_ENCODED_QUERY leaves the query percent-encoded, so the only decoding is the one
  // below, after each '+' becomes a space.
  g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED_QUERY, nullptr);
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  if (!query) return std::nullopt;
  // Split by hand rather than with g_uri_parse_params, which gives up on a parameter without "=" ("q=AT&T").
  std::string_view rest = query;
  while (true) {
    // Take key "q" in the query "x=1&q=a+b%21". The first part, "x=1", has the name "x" and is
    // skipped. The rest, "q=a+b%21", has no '&', so end is its size. Its name matches, and the
    // value "a+b%21" becomes "a b%21" and then decodes to "a b!".
    const auto end = std::min(rest.find('&'), rest.size());
    const std::string_view parameter = rest.substr(0, end);
    // A part without '=' is all name, and its value is empty.
    const auto equals = std::min(parameter.find('='), parameter.size());
    if (parameter.substr(0, equals) == key) {
      std::string value(parameter.substr(std::min(equals + 1, parameter.size())));
      std::replace(value.begin(), value.end(), '+', ' ');
      g_autofree char* decoded = g_uri_unescape_string(value.c_str(), nullptr);
      // g_uri_unescape_string gives null for a malformed escape, which comes back as none.
      return decoded ? std::optional<std::string>(decoded) : std::nullopt;
    }
    if (end == rest.size()) return std::nullopt;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace tamberlyne::testing
