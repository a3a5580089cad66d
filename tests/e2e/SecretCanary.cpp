#include "SecretCanary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace tamberlyne::e2e {
namespace {

const char* const kCanaries[] = {kCanaryProxyPasswordA, kCanaryProxyPasswordB, kCanaryProxyPasswordC};

void search(const std::string& text, const std::string& place, std::vector<std::string>& hits) {
  for (const char* canary : kCanaries)
    if (text.find(canary) != std::string::npos) hits.push_back(place + ": " + canary);
}

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// For the whole run: fresh XDG folders (config, state, cache, data), and the standard error of the process and of
// the web engine's helpers (they inherit it) passed through a pipe that keeps a copy. At the end the copy and every
// file the folders gained are searched.
class SecretCanaryEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      const auto folder = root_.path() / variable;
      std::filesystem::create_directories(folder);
      setenv(variable, folder.c_str(), 1);
    }
    int ends[2];
    if (pipe(ends) != 0) return;
    std::fflush(stderr);
    realStderr_ = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    reader_ = std::thread([copy = copy_, out = realStderr_, in = ends[0]] {
      char buffer[4096];
      for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;) {
        [[maybe_unused]] const auto written = write(out, buffer, static_cast<std::size_t>(n));
        std::lock_guard lock(copy->mutex);
        copy->text.append(buffer, static_cast<std::size_t>(n));
      }
      close(in);
    });
  }

  void TearDown() override {
    if (reader_.joinable()) {
      // A last line through the pipe: once it is in the copy, so is everything written before it. Helpers still
      // holding the pipe would keep it open, so the reader is left running.
      std::fflush(stderr);
      const std::string last = "secret canary: end of capture\n";
      [[maybe_unused]] const auto written = write(STDERR_FILENO, last.data(), last.size());
      for (int i = 0; i < 500; ++i) {
        {
          std::lock_guard lock(copy_->mutex);
          if (copy_->text.find(last) != std::string::npos) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      dup2(realStderr_, STDERR_FILENO);
      reader_.detach();
    }
    std::vector<std::string> hits;
    std::string output;
    {
      std::lock_guard lock(copy_->mutex);
      output = copy_->text;
    }
    search(output, "standard error", hits);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
      if (!entry.is_regular_file()) continue;
      ++files;
      search(readWhole(entry.path()), entry.path().string(), hits);
    }
    std::printf("secret canary: %zu bytes of standard error and %zu files in the XDG folders searched\n",
                output.size(), files);
    for (const auto& hit : hits) ADD_FAILURE() << "a secret was written out: " << hit;
  }

 private:
  testing::TempDir root_;
  int realStderr_ = -1;
  std::thread reader_;
  struct Copy {
    std::mutex mutex;
    std::string text;
  };
  // Shared with the reader, which may outlive the environment while a helper process still holds the pipe.
  std::shared_ptr<Copy> copy_ = std::make_shared<Copy>();
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SecretCanaryEnvironment);

}  // namespace

std::vector<std::string> canaryHits(const testing::CapturingLogSink& logs,
                                    const testing::RecordingAnalyticsClient& analytics,
                                    const testing::RecordingCrashReporter& crashes) {
  std::vector<std::string> hits;
  for (const auto& line : logs.lines()) search(line, "log line", hits);
  for (const auto& event : analytics.events)
    search(event.name + (event.parameters ? event.parameters->dump() : ""), "analytics event " + event.name, hits);
  if (analytics.userID) search(*analytics.userID, "analytics user ID", hits);
  std::lock_guard lock(crashes.mutex);
  for (const auto& [key, value] : crashes.customValues) search(key + value.dump(), "crash custom value " + key, hits);
  for (const auto& breadcrumb : crashes.breadcrumbs) search(breadcrumb, "crash breadcrumb", hits);
  for (const auto& error : crashes.nonFatals)
    search(error.domain + error.localizedDescription + error.userInfo.dump(), "non-fatal " + error.domain, hits);
  if (crashes.userID) search(*crashes.userID, "crash user ID", hits);
  return hits;
}

}  // namespace tamberlyne::e2e
