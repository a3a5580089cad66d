#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/BackgroundWork.h"
#include "core/HttpTransport.h"
#include "core/Published.h"
#include "updates/RunningVersion.h"
#include "updates/UpdateFeed.h"
#include "updates/Updater.h"
#include "updates/UpdaterDelegate.h"

namespace tamberlyne::updates {

struct FeedUpdaterOptions {
  std::string feedURL;  // empty: no check can start, and one asked for fails at once
  std::chrono::milliseconds timeout{30'000};
  std::size_t maxBodyBytes = 256 * 1024;
  bool allowLoopbackHttp = false;  // tests and the demo only
  std::string fallbackDownloadURL;  // shown when a found release names no usable page of its own
};

// The program's own updater: reads the JSON update feed on a worker thread, compares the newest release with the
// running version and reports through the delegate on the main loop. It never downloads or runs anything; a found
// release's download page is handed to the page opener (http and https only). A failed check changes nothing.
class FeedUpdater final : public Updater {
 public:
  using PageOpener = std::function<void(const std::string& url)>;

  FeedUpdater(UpdaterDelegate& delegate, std::shared_ptr<core::HttpTransport> transport, FeedUpdaterOptions options,
              RunningVersion running = RunningVersion::current());
  // Over the services file's update-feed address and the curl transport.
  static std::shared_ptr<FeedUpdater> makeDefault(UpdaterDelegate& delegate);
  ~FeedUpdater() override;  // waits for a running check's worker

  // Checks may start from now on (when a feed address is configured).
  void start();

  core::Published<bool>& canCheckForUpdates() override { return canCheck_; }
  void checkForUpdates() override;

  // The newest release the last successful check found above the running version; a failed check keeps it.
  const std::optional<UpdateFeedItem>& availableUpdate() const { return availableUpdate_; }
  void setPageOpener(PageOpener opener) { pageOpener_ = std::move(opener); }

  // Blocks until a running check's worker has ended; its result is then queued on the main loop.
  void waitForWorker();

 private:
  void finishCheck(const core::HttpResult& result);
  void refreshCanCheck();

  UpdaterDelegate& delegate_;
  std::shared_ptr<core::HttpTransport> transport_;
  FeedUpdaterOptions options_;
  RunningVersion running_;
  core::Published<bool> canCheck_{false};
  bool started_ = false;
  bool checking_ = false;
  std::optional<UpdateFeedItem> availableUpdate_;
  PageOpener pageOpener_;
  core::BackgroundWork work_;  // last: goes first, waiting for a running check
};

}  // namespace tamberlyne::updates
