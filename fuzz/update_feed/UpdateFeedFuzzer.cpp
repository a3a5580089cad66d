// The update feed's body. An accepted feed names a non-blank, trimmed version that no other usable item of the feed
// beats; an error text never repeats the feed's text.
#include <cstdint>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "updates/AppUpdatePolicy.h"
#include "updates/UpdateFeed.h"

namespace {

using namespace tamberlyne;

void checkNewest(const updates::UpdateFeedItem& newest, const std::string& body) {
  FUZZ_CHECK(!newest.version.empty());
  FUZZ_CHECK(newest.version.find_first_of(" \t\r\n") != 0);
  // Each item alone as a feed: whatever it reads as must not beat the winner.
  const auto document = nlohmann::json::parse(body);
  for (const auto& item : document.at("items")) {
    const auto single = updates::parseUpdateFeed(nlohmann::json{{"items", nlohmann::json::array({item})}}.dump());
    if (const auto* other = std::get_if<updates::UpdateFeedItem>(&single)) {
      FUZZ_CHECK(!updates::AppUpdatePolicy::isBelow({newest.version, newest.build}, other->version, other->build));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const auto result = updates::parseUpdateFeed(body);
  if (const auto* newest = std::get_if<updates::UpdateFeedItem>(&result)) checkNewest(*newest, body);
  if (const auto marked = fuzz::markedDocument(body)) {
    const auto again = updates::parseUpdateFeed(*marked);
    if (const auto* error = std::get_if<updates::UpdaterError>(&again)) FUZZ_CHECK(!fuzz::holdsMarker(error->localizedDescription));
  }
  return 0;
}
