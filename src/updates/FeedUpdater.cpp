/*
 * Checks a JSON update feed over HTTP and reports each step through the delegate. canCheck_ is
 * true only when the updater has started, no check is running and a feed URL is set, and
 * refreshCanCheck republishes it only when it changes. checkForUpdates marks a check as running
 * and sends the request through work_. finishCheck then handles the result: it parses the feed,
 * compares the newest item with the running version and may open a download page. Every cycle that
 * started ends with updateCycleFinished and a canCheck refresh.
 */
#include "updates/FeedUpdater.h"

#include "core/Logger.h"
#include "core/ServicesConfig.h"
#include "updates/AppUpdateConfig.h"
#include "updates/AppUpdatePolicy.h"

namespace tamberlyne::updates {
namespace {

UpdaterError transportError(const core::HttpResult& result) {
  // A transport error becomes unreachable with its message. Otherwise there was a response with a
  // status outside 2xx, which becomes badStatus.
  if (result.error) {
    return {kUpdaterErrorDomain, static_cast<std::int64_t>(UpdaterErrorCode::unreachable),
            "The update feed could not be reached: " + result.error->message};
  }
  return {kUpdaterErrorDomain, static_cast<std::int64_t>(UpdaterErrorCode::badStatus),
          "The update feed answered with HTTP status " + std::to_string(result.response->status) + "."};
}

bool isWebAddress(const std::string& url) {
  auto parts = core::parseUrlParts(url);
  // Only http and https count; any other scheme, or text that does not parse, is rejected.
  return parts && (parts->scheme == "http" || parts->scheme == "https");
}

}  // namespace

FeedUpdater::FeedUpdater(UpdaterDelegate& delegate, std::shared_ptr<core::HttpTransport> transport,
                         FeedUpdaterOptions options, RunningVersion running)
    : delegate_(delegate), transport_(std::move(transport)), options_(std::move(options)), running_(std::move(running)) {}

std::shared_ptr<FeedUpdater> FeedUpdater::makeDefault(UpdaterDelegate& delegate) {
  FeedUpdaterOptions options;
  options.feedURL = core::ServicesConfig::current().updateFeedURL;
  options.allowLoopbackHttp = core::ServicesConfig::current().allowLoopbackHttp;
  // The bundle's manual download address, or the built-in page when the bundle names none.
  options.fallbackDownloadURL = updates::infoPlistManualDownloadURL().value_or(updates::kBuiltInDownloadPageURL);
  return std::make_shared<FeedUpdater>(delegate, std::make_shared<core::CurlHttpTransport>(), std::move(options));
}

FeedUpdater::~FeedUpdater() = default;

void FeedUpdater::waitForWorker() { work_.waitForWork(); }

void FeedUpdater::start() {
  started_ = true;
  refreshCanCheck();
}

void FeedUpdater::refreshCanCheck() {
  bool can = started_ && !checking_ && !options_.feedURL.empty();
  // Setting only on change keeps observers from receiving the same value twice.
  if (can != canCheck_.get()) canCheck_.set(can);
}

void FeedUpdater::checkForUpdates() {
  // Reached only after start and while idle, so the lack of a feed is reported once per request
  // instead of the request being silently ignored.
  if (started_ && !checking_ && options_.feedURL.empty()) {
    // "Check for Updates…" stays disabled without a feed, but the forced-update overlay's "Update Now" asks all the
    // same: the person who asked is told that this copy cannot check. No cycle ran, so none is reported.
    delegate_.checkCouldNotStart(UpdaterError{kUpdaterErrorDomain,
                                              static_cast<std::int64_t>(UpdaterErrorCode::noFeedConfigured),
                                              "No update feed is configured for this copy of Tamberlyne."});
    return;
  }
  // This covers both a check already running and an updater that has not started.
  if (!canCheck_.get()) {
    TB_LOG_INFO("Updater: check ignored — a check is running or the updater has not started");
    return;
  }
  // Set before the request is sent, so a second call while it is in flight is ignored.
  checking_ = true;
  refreshCanCheck();

  core::HttpRequest request;
  request.url = options_.feedURL;
  request.timeout = options_.timeout;
  request.maxBodyBytes = options_.maxBodyBytes;
  // Bypasses caches, so each check sees the feed as it is now.
  request.ignoreCache = true;
  request.allowLoopbackHttp = options_.allowLoopbackHttp;
  request.headers = {{"Accept", "application/json"}};

  // The worker lambda holds its own copy of the request and of the transport pointer. finishCheck
  // then runs with the result.
  work_.run([request = std::move(request), transport = transport_] { return transport->perform(request); },
            [this](const core::HttpResult& result) { finishCheck(result); }, core::failedRequest);
}

void FeedUpdater::finishCheck(const core::HttpResult& result) {
  checking_ = false;
  std::optional<UpdaterError> error;
  // Only 2xx statuses are accepted; for example 304 is reported as badStatus.
  if (!result.ok() || result.response->status < 200 || result.response->status > 299) {
    error = transportError(result);
  } else {
    auto parsed = parseUpdateFeed(result.response->body);
    if (auto* failure = std::get_if<UpdaterError>(&parsed)) {
      error = *failure;
    } else {
      const auto& newest = std::get<UpdateFeedItem>(parsed);
      delegate_.finishedLoadingFeed();
      // Uses the same rule as the launch policy: the build only breaks a tie between equal
      // versions.
      if (AppUpdatePolicy::isBelow(running_, newest.version, newest.build)) {
        availableUpdate_ = newest;
        delegate_.foundValidUpdate(newest.version);
        // Uses the item's own address if it is http or https, and the fallback otherwise. A page
        // is opened only when an opener is set and the chosen address passes the check.
        auto page = isWebAddress(newest.downloadURL) ? newest.downloadURL : options_.fallbackDownloadURL;
        if (pageOpener_ && isWebAddress(page)) pageOpener_(page);
      } else {
        // Clears any update found by an earlier check.
        availableUpdate_.reset();
        delegate_.foundNoUpdate();
      }
    }
  }
  // Called for every outcome, success or error. checking_ was already cleared above, so the
  // refresh that follows re-enables checking.
  delegate_.updateCycleFinished(error);
  refreshCanCheck();
}

}  // namespace tamberlyne::updates
