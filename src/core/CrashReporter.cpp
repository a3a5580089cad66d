/*
 * Keeps crash context (custom keys, user identifier and a bounded breadcrumb queue) under a mutex
 * and writes it out in two ways. A non-fatal record becomes a JSON file named by milliseconds and
 * a sequence number, after which the folder is pruned to the newest kMaxReports by the order those
 * names give. Every change also re-renders the context into one of two static buffers fitted to 64
 * KiB and then flips an atomic index. That way a fatal-signal handler can write the current text
 * with only open, write and close. The directory text that the handler uses is copied in by
 * installFatalSignalHandler.
 */
#include "core/CrashReporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/Logger.h"
#include "core/Paths.h"

namespace tamberlyne::core {
namespace {

// The signal handler may not allocate or lock: it writes whichever pre-rendered buffer is current.
constexpr std::size_t kFatalBufferSize = 64 * 1024;
// The writer fills the buffer that is not current and only then publishes its index, so the
// handler never reads a half-copied text.
std::array<std::array<char, kFatalBufferSize>, 2> gFatalBuffers;
std::array<std::size_t, 2> gFatalLengths{};
// Stays at -1 until the first refresh, and the handler writes nothing while it is negative.
std::atomic<int> gFatalCurrent{-1};
std::array<char, 4096> gFatalDirectory{};
std::atomic<bool> gFatalEnabled{false};

// Digits come out least significant first and are written back most significant first. Writing
// stops while room for one more byte still remains; 0 writes "0".
void appendDecimal(char* out, std::size_t& len, std::size_t cap, unsigned long long value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value && n < 24);
  while (n && len + 1 < cap) out[len++] = digits[--n];
}

// Texts of any origin (addresses, error details) may hold invalid UTF-8: they are written replaced, never thrown.
std::string render(const nlohmann::ordered_json& report) {
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// The report rendered within `capacity` bytes, still valid JSON: long texts are shortened first, then the oldest
// breadcrumbs dropped.
std::string fitted(nlohmann::ordered_json report, std::size_t capacity) {
  // When the plain rendering already fits, it is returned unchanged.
  auto text = render(report);
  if (text.size() <= capacity) return text;
  constexpr std::size_t kMaxText = 512;
  auto shorten = [](nlohmann::ordered_json& value) {
    if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxText) {
      value = value.get<std::string>().substr(0, kMaxText);
    }
  };
  // Only string breadcrumbs and string key values longer than 512 bytes are cut; all other values
  // stay whole.
  for (auto& crumb : report["breadcrumbs"]) shorten(crumb);
  for (auto& value : report["keys"]) shorten(value);
  text = render(report);
  auto& crumbs = report["breadcrumbs"];
  // Breadcrumbs are dropped from the front, which holds the oldest, with a re-render after each,
  // so only as many as needed are lost.
  while (text.size() > capacity && !crumbs.empty()) {
    crumbs.erase(crumbs.begin());
    text = render(report);
  }
  // Last resort: all custom keys are replaced by an empty object.
  if (text.size() > capacity) report["keys"] = nlohmann::ordered_json::object();
  return render(report);
}

void onFatalSignal(int signal) {
  // The index is loaded once, so the buffer and its length come from the same slot.
  const int current = gFatalCurrent.load();
  if (current >= 0 && gFatalEnabled.load()) {
    char path[4200];
    std::size_t len = 0;
    // The path is built by hand in a stack array because the handler must not allocate.
    for (const char* p = gFatalDirectory.data(); *p && len < 4096; ++p) path[len++] = *p;
    const char* name = "/fatal-";
    for (const char* p = name; *p; ++p) path[len++] = *p;
    // Milliseconds, as the non-fatal reports are named, so that all reports sort by age.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Example: at 5000 ms with signal 11, the name becomes "fatal-5000-11.json" inside the
    // directory.
    appendDecimal(path, len, sizeof path,
                  static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
                      static_cast<unsigned long long>(now.tv_nsec / 1000000));
    path[len++] = '-';
    appendDecimal(path, len, sizeof path, static_cast<unsigned long long>(signal));
    for (const char* p = ".json"; *p; ++p) path[len++] = *p;
    path[len] = '\0';
    // Owner-only permissions, since the report carries the user identifier and the custom keys.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const auto& buffer = gFatalBuffers[static_cast<std::size_t>(current)];
      [[maybe_unused]] auto written = ::write(fd, buffer.data(), gFatalLengths[static_cast<std::size_t>(current)]);
      ::close(fd);
    }
  }
  // Restores the default action and raises the signal again, so the process still ends by the
  // original signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A report's place in time from its name, "<kind>-<milliseconds>-<number>.json"; none for files that are no report.
std::optional<std::tuple<unsigned long long, unsigned long long, std::string>> reportAge(const std::string& name) {
  // Example: "fatal-5000-11.json" gives (5000, 11, name). Sorting these tuples orders reports by
  // time, then by sequence number, then by name, across both kinds.
  std::string_view rest = name;
  if (rest.starts_with("nonfatal-")) rest.remove_prefix(9);
  else if (rest.starts_with("fatal-")) rest.remove_prefix(6);
  else return std::nullopt;
  if (!rest.ends_with(".json")) return std::nullopt;
  rest.remove_suffix(5);
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<unsigned long long> {
    // A limit of 19 digits keeps stoull from overflowing, because 19 nines is below the 64-bit
    // maximum.
    if (digits.empty() || digits.size() > 19 || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return c >= '0' && c <= '9';
        })) {
      return std::nullopt;
    }
    return std::stoull(std::string(digits));
  };
  const auto stamp = number(rest.substr(0, dash));
  const auto sequence = number(rest.substr(dash + 1));
  if (!stamp || !sequence) return std::nullopt;
  return std::make_tuple(*stamp, *sequence, name);
}

}  // namespace

LocalCrashReporter::LocalCrashReporter(std::filesystem::path directory) : directory_(std::move(directory)) {}

LocalCrashReporter::~LocalCrashReporter() = default;

void LocalCrashReporter::setCollectionEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  // Each setter changes its state and re-renders the fatal text under the same lock, so the
  // handler's copy follows every change.
  collectionEnabled_ = enabled;
  refreshFatalSnapshot();
}

void LocalCrashReporter::setCustomValue(const nlohmann::json& value, const std::string& key) {
  std::lock_guard lock(mutex_);
  if (value.is_null()) {
    keys_.erase(key);
  } else {
    keys_[key] = value;
  }
  refreshFatalSnapshot();
}

void LocalCrashReporter::setUserID(const std::string& userID) {
  std::lock_guard lock(mutex_);
  userID_ = userID;
  refreshFatalSnapshot();
}

void LocalCrashReporter::log(const std::string& breadcrumb) {
  std::lock_guard lock(mutex_);
  // The queue drops from the front and so keeps the last kMaxBreadcrumbs entries.
  breadcrumbs_.push_back(breadcrumb);
  while (breadcrumbs_.size() > kMaxBreadcrumbs) breadcrumbs_.pop_front();
  refreshFatalSnapshot();
}

nlohmann::ordered_json LocalCrashReporter::snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshotLocked();
}

nlohmann::ordered_json LocalCrashReporter::snapshotLocked() const {
  nlohmann::ordered_json out;
  nlohmann::ordered_json keys = nlohmann::ordered_json::object();
  // Because keys_ is a std::map, keys land in the report in sorted order.
  for (const auto& [key, value] : keys_) keys[key] = value;
  out["keys"] = std::move(keys);
  out["user_id"] = userID_;
  out["breadcrumbs"] = breadcrumbs_;
  return out;
}

void LocalCrashReporter::record(const NonFatalError& error) {
  std::lock_guard lock(mutex_);
  // With collection off, nothing is written, but the setters still keep the context current.
  if (!collectionEnabled_) return;
  auto report = snapshotLocked();
  report["error"] = {{"domain", error.domain},
                     {"code", error.code},
                     {"description", error.localizedDescription},
                     {"user_info", error.userInfo}};
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  ensurePrivateDirectory(directory_);
  // Milliseconds plus a per-instance counter keep names distinct, even for two reports within the
  // same millisecond.
  const auto file = directory_ / ("nonfatal-" + std::to_string(stamp) + "-" + std::to_string(reportCount_++) + ".json");
  std::string problem;
  // A failed write is only logged, and pruning still runs.
  if (!writeFileAtomically(file, render(report), &problem)) {
    TB_LOG_ERROR("CrashReporter: cannot write a report (" + problem + ")");
  }
  removeOldReports();
}

void LocalCrashReporter::removeOldReports() const {
  std::vector<std::tuple<unsigned long long, unsigned long long, std::string>> reports;
  std::error_code ec;
  // An unreadable or missing folder leaves the scan empty through ec rather than throwing.
  for (const auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (auto age = reportAge(entry.path().filename().string())) reports.push_back(std::move(*age));
  }
  if (reports.size() <= kMaxReports) return;
  std::sort(reports.begin(), reports.end());
  // Example: with 103 reports and kMaxReports at 100, i runs from 0 to 2, removing the three
  // oldest.
  for (std::size_t i = 0; i + kMaxReports < reports.size(); ++i) {
    std::filesystem::remove(directory_ / std::get<2>(reports[i]), ec);
  }
}

void LocalCrashReporter::installFatalSignalHandler() {
  {
    std::lock_guard lock(mutex_);
    ensurePrivateDirectory(directory_);
    const auto dir = directory_.string();
    std::memset(gFatalDirectory.data(), 0, gFatalDirectory.size());
    // The directory text is zero-filled first, so the copy, cut to at most 4095 bytes, always ends
    // with a terminating zero.
    std::memcpy(gFatalDirectory.data(), dir.data(), std::min(dir.size(), gFatalDirectory.size() - 1));
    refreshFatalSnapshot();
    removeOldReports();
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after one delivery. SA_NODEFER leaves the signal
    // unblocked inside the handler, so raising it again takes effect at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(sig, &action, nullptr);
  }
}

void LocalCrashReporter::refreshFatalSnapshot() {
  // The enabled flag is published too, so the handler writes nothing while collection is off.
  gFatalEnabled = collectionEnabled_;
  const auto text = fitted(snapshotLocked(), kFatalBufferSize);
  // Picks the slot that is not current (0 at first, when the index is -1), so the live buffer is
  // never overwritten.
  const int next = gFatalCurrent.load() == 0 ? 1 : 0;
  std::memcpy(gFatalBuffers[static_cast<std::size_t>(next)].data(), text.data(), text.size());
  gFatalLengths[static_cast<std::size_t>(next)] = text.size();
  gFatalCurrent.store(next);
}

}  // namespace tamberlyne::core
