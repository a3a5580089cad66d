// The services file. Every field ends as the file's text or empty, and no log line repeats a value from the file
// (it holds the premium payload key and IV).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/ServicesConfig.h"

namespace {

using namespace tamberlyne;

void checkFields(const core::ServicesConfig& config, const std::string& text) {
  const auto document = nlohmann::json::parse(text, nullptr, false);
  const std::pair<const char*, const std::string*> fields[] = {
      {"remoteConfigURL", &config.remoteConfigURL},           {"updateFeedURL", &config.updateFeedURL},
      {"premiumServiceBaseURL", &config.premiumServiceBaseURL}, {"premiumPayloadKey", &config.premiumPayloadKey},
      {"premiumPayloadIV", &config.premiumPayloadIV},         {"telemetryUploadURL", &config.telemetryUploadURL},
  };
  for (const auto& [name, value] : fields) {
    if (value->empty()) continue;
    FUZZ_CHECK(document.is_object());
    const auto it = document.find(name);
    FUZZ_CHECK(it != document.end() && it->is_string() && it->get<std::string>() == *value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkFields(core::ServicesConfig::parse(text, "services.json"), text);
  if (const auto marked = fuzz::markedDocument(text)) {
    fuzz::lastLogLines().clear();
    checkFields(core::ServicesConfig::parse(*marked, "services.json"), *marked);
    FUZZ_CHECK(!fuzz::holdsMarker(fuzz::lastLogLines()));
  }
  fuzz::lastLogLines().clear();
  return 0;
}
