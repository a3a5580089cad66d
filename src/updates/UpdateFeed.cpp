/*
 * Parses the JSON update feed without exceptions, reads each item leniently and keeps the newest
 * one by the update policy's version comparison. Malformed input becomes an UpdaterError with a
 * fixed text.
 */
#include "updates/UpdateFeed.h"

#include <nlohmann/json.hpp>

#include "core/Text.h"
#include "updates/AppUpdatePolicy.h"

namespace tamberlyne::updates {
namespace {

UpdaterError feedError(UpdaterErrorCode code, std::string description) {
  return {kUpdaterErrorDomain, static_cast<std::int64_t>(code), std::move(description)};
}

std::optional<UpdateFeedItem> readItem(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  auto version = object.find("version");
  if (version == object.end() || !version->is_string()) return std::nullopt;
  UpdateFeedItem item;
  item.version = core::trimWhitespaceAndNewlines(version->get<std::string>());
  if (item.version.empty()) return std::nullopt;
  if (auto build = object.find("build"); build != object.end()) {
    // Unsigned values above INT64_MAX are refused so the signed read cannot wrap; a float or a
    // string skips the item.
    if (!build->is_number_integer() || (build->is_number_unsigned() && build->get<std::uint64_t>() > INT64_MAX)) {
      return std::nullopt;
    }
    item.build = build->get<std::int64_t>();
  }
  if (auto url = object.find("downloadURL"); url != object.end()) {
    if (!url->is_string()) return std::nullopt;
    item.downloadURL = core::trimWhitespaceAndNewlines(url->get<std::string>());
  }
  // A missing "build" leaves 0, and a missing "downloadURL" leaves it empty.
  return item;
}

bool isNewer(const UpdateFeedItem& a, const UpdateFeedItem& b) {
  // a is newer when b is below a's version and build, e.g. a 3.9.0 (391) against b 3.8.0 (380).
  return AppUpdatePolicy::isBelow({b.version, b.build}, a.version, a.build);
}

}  // namespace

std::variant<UpdateFeedItem, UpdaterError> parseUpdateFeed(const std::string& body) {
  // With exceptions off, invalid JSON yields a discarded value instead of throwing.
  auto document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) {
    return feedError(UpdaterErrorCode::malformedFeed, "The update feed is not a JSON object.");
  }
  auto items = document.find("items");
  if (items == document.end() || !items->is_array()) {
    return feedError(UpdaterErrorCode::malformedFeed, "The update feed has no list of items.");
  }
  std::optional<UpdateFeedItem> newest;
  for (const auto& object : *items) {
    auto item = readItem(object);
    // Only a strictly newer item replaces the kept one, so among equal items the first listed
    // stays.
    if (item && (!newest || isNewer(*item, *newest))) newest = std::move(item);
  }
  if (!newest) return feedError(UpdaterErrorCode::noVersion, "The update feed lists no version.");
  return *newest;
}

}  // namespace tamberlyne::updates
