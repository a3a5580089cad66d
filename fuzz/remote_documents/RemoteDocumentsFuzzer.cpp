// The other remote-configuration documents, read through JsonObjectReader. The first byte chooses the document:
// '0' endpoints, '1' feature flags, '2' update configuration, '3' menu configuration (any byte counts by its
// value modulo 4); the rest is the document's text.
#include <cstdint>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "chrome/MenuItemConfiguration.h"
#include "updates/AppUpdateConfig.h"
#include "core/EndpointsConfig.h"
#include "core/FeatureFlagsConfig.h"
#include "core/HttpTransport.h"
#include "core/JsonObjectReader.h"

namespace {

using namespace tamberlyne;

template <typename T, typename Decode>
void checkDocument(std::string_view text, Decode decode, void (*checkAccepted)(const T&)) {
  const auto decoded = fuzz::decodeCheckingErrorTexts<T>(text, decode);
  if (const auto* document = std::get_if<T>(&decoded)) checkAccepted(*document);
}

void checkEndpoints(const core::EndpointsConfig& config) {
  // The base is used as written: its scheme in any case ("HTTPS://"), its slashes as the address reader takes them
  // ("https:/host"), but always an http or https address with a host.
  const auto base = core::parseUrlParts(core::validatedBaseURL(config.baseWebURL, core::kBuiltInWebsiteRoot));
  FUZZ_CHECK(base && !base->host.empty() && (base->scheme == "http" || base->scheme == "https"));
  const auto path = core::normalizedPath(config.webPaths.contactUs, core::kDefaultContactPath);
  FUZZ_CHECK(path.starts_with("/"));
}

void checkFlags(const core::FeatureFlagsConfig& config) { FUZZ_CHECK(!config.enabledFlagsSummary().empty()); }

void checkUpdate(const updates::AppUpdateConfig&) {}

// The menu list: each item that reads must read back the same from what it writes.
struct MenuDocument {
  std::int64_t schemaVersion = 1;
  std::vector<chrome::MenuItemConfiguration> items;
};

MenuDocument decodeMenu(const nlohmann::json& document) {
  const core::JsonObjectReader root(document, "");
  MenuDocument menu;
  menu.schemaVersion = root.optionalInt64("schemaVersion", 1);
  if (const auto items = root.json().find("items"); items != root.json().end() && items->is_array()) {
    for (const auto& element : *items) {
      if (auto item = chrome::MenuItemConfiguration::fromJSON(element)) menu.items.push_back(std::move(*item));
    }
  }
  return menu;
}

void checkMenu(const MenuDocument& menu) {
  for (const auto& item : menu.items) {
    const auto again = chrome::MenuItemConfiguration::fromJSON(nlohmann::json::parse(item.toJSON().dump()));
    FUZZ_CHECK(again && *again == item);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: checkDocument<core::EndpointsConfig>(text, core::EndpointsConfig::decode, checkEndpoints); break;
    case 1: checkDocument<core::FeatureFlagsConfig>(text, core::FeatureFlagsConfig::decode, checkFlags); break;
    case 2: checkDocument<updates::AppUpdateConfig>(text, updates::AppUpdateConfig::decode, checkUpdate); break;
    default: checkDocument<MenuDocument>(text, decodeMenu, checkMenu); break;
  }
  return 0;
}
