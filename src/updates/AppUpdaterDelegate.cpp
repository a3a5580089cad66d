/*
 * Implements the updater delegate's callbacks by leaving log lines, crash-reporting breadcrumbs or
 * non-fatal records, and analytics events. Failures become non-fatal reports instead of
 * breadcrumbs, and successful steps leave breadcrumbs. Only a finished cycle and a found update
 * send analytics events.
 */
#include "updates/AppUpdaterDelegate.h"

#include "core/AnalyticsManager.h"
#include "core/CrashReportingManager.h"
#include "core/Logger.h"

namespace tamberlyne::updates {
namespace {

// Log lines start with the updater's name, breadcrumbs with the same in lower case.
constexpr const char* kLogPrefix = "Updater";
// Breadcrumb texts are this prefix joined to a suffix that starts with ": ", for example "updater:
// no update found".
constexpr const char* kBreadcrumbPrefix = "updater";

void breadcrumb(const std::string& text) { core::CrashReportingManager::shared().logBreadcrumb(kBreadcrumbPrefix + text); }

void recordNonFatal(const UpdaterError& error) {
  // Passes the updater error's domain, code and description on, with an empty object as the extra
  // data.
  core::CrashReportingManager::shared().recordNonFatal(
      core::NonFatalError{error.domain, error.code, error.localizedDescription, nlohmann::ordered_json::object()});
}

}  // namespace

void AppUpdaterDelegate::updateCycleFinished(const std::optional<UpdaterError>& error) {
  // An error produces a non-fatal report but no breadcrumb; success produces a breadcrumb only.
  if (error) {
    TB_LOG_ERROR(std::string(kLogPrefix) + ": update cycle finished with error — " + error->localizedDescription);
    recordNonFatal(*error);
  } else {
    TB_LOG_INFO(std::string(kLogPrefix) + ": update cycle finished without error");
    breadcrumb(": update cycle finished OK");
  }
  // Sent on both branches, with success meaning that no error was passed in.
  core::AnalyticsManager::logEvent(core::AnalyticsEvent::updateCheckCompleted(!error.has_value()));
}

void AppUpdaterDelegate::foundValidUpdate(const std::string& displayVersion) {
  TB_LOG_INFO(std::string(kLogPrefix) + ": valid update found — " + displayVersion);
  breadcrumb(": update found - " + displayVersion);
  core::AnalyticsManager::logEvent(core::AnalyticsEvent::updateFound(displayVersion));
}

void AppUpdaterDelegate::foundNoUpdate() {
  TB_LOG_INFO(std::string(kLogPrefix) + ": no update found (or none offered)");
  breadcrumb(": no update found");
}

void AppUpdaterDelegate::finishedLoadingFeed() {
  TB_LOG_DEBUG(std::string(kLogPrefix) + ": finished loading appcast");
  breadcrumb(": appcast loaded");
}

void AppUpdaterDelegate::willDownloadUpdate(const std::string& displayVersion) {
  TB_LOG_DEBUG(std::string(kLogPrefix) + ": will download update " + displayVersion);
  breadcrumb(": download started - " + displayVersion);
}

// A failed download is logged and reported but sends no analytics event and leaves no breadcrumb.
void AppUpdaterDelegate::failedToDownloadUpdate(const std::string& displayVersion, const UpdaterError& error) {
  TB_LOG_ERROR(std::string(kLogPrefix) + ": failed to download update " + displayVersion + " — " +
               error.localizedDescription);
  recordNonFatal(error);
}

void AppUpdaterDelegate::checkCouldNotStart(const UpdaterError& reason) {
  // Logged at info level with no report or breadcrumb.
  TB_LOG_INFO(std::string(kLogPrefix) + ": check not started — " + reason.localizedDescription);
}

}  // namespace tamberlyne::updates
