#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "updates/UpdaterDelegate.h"

namespace tamberlyne::updates {

// One release the update feed offers.
struct UpdateFeedItem {
  std::string version;  // marketing version, shown as the display version
  std::int64_t build = 0;
  std::string downloadURL;  // the page to download it from; may be empty
  bool operator==(const UpdateFeedItem&) const = default;
};

// The update feed: a JSON object {"items": [{"version": "3.9.0", "build": 391, "downloadURL": "https://…"}, …]}.
// "version" is required and not blank; "build" (integer) and "downloadURL" (text) are optional; other members are
// ignored, and an item that breaks these rules is skipped. The newest item wins: highest version, then build.
// A feed that is not such an object or names no usable item is an error. Error texts never repeat the feed's text.
std::variant<UpdateFeedItem, UpdaterError> parseUpdateFeed(const std::string& body);

inline constexpr const char* kUpdaterErrorDomain = "Updater";
enum class UpdaterErrorCode : std::int64_t {
  unreachable = 1,
  badStatus = 2,
  malformedFeed = 3,
  noVersion = 4,
  noFeedConfigured = 5,  // a check asked for where no feed address is configured
  updaterGone = 6,       // a check asked for once the updater has been released
};

}  // namespace tamberlyne::updates
