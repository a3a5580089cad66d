/*
 * Backs the process-wide forced-update gate: a function-local instance unless a test installs its
 * own, an opener that lets only http and https download addresses out, and the failure report for
 * "Update Now" without an updater. Until the opener or reporter is set, these actions only log or
 * do nothing.
 */
#include "updates/ForceUpdateGate.h"

#include "core/HttpTransport.h"
#include "core/Logger.h"
#include "updates/UpdateFeed.h"

namespace tamberlyne::updates {
namespace {

ForceUpdateGate* installedGate = nullptr;

}  // namespace

ForceUpdateGate& ForceUpdateGate::shared() {
  static ForceUpdateGate gate;
  // An installed gate wins over the built-in one; passing nullptr to setSharedForTesting goes back
  // to it.
  return installedGate ? *installedGate : gate;
}

void ForceUpdateGate::setSharedForTesting(ForceUpdateGate* gate) { installedGate = gate; }

void ForceUpdateGate::openManualDownload() {
  const auto& url = manualDownloadURL.get();
  // With no address set, nothing opens and nothing is logged.
  if (!url) return;
  // Only web pages leave the program: a document address of another scheme never reaches the desktop's opener.
  auto parts = core::parseUrlParts(*url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
    TB_LOG_WARNING("ForceUpdateGate: manual download address is not a web address — not opened");
    return;
  }
  if (!opener_) {
    TB_LOG_WARNING("ForceUpdateGate: no way to open addresses — manual download not opened");
    return;
  }
  opener_(*url);
}

void ForceUpdateGate::reportUpdaterGone() {
  if (checkFailureReporter_) {
    checkFailureReporter_({kUpdaterErrorDomain, static_cast<std::int64_t>(UpdaterErrorCode::updaterGone),
                           "Tamberlyne's updater is not running."});
  }
}

}  // namespace tamberlyne::updates
