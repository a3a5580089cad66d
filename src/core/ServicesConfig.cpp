/*
 * Reads the services file into a ServicesConfig and keeps one process-wide copy. loadDefault
 * prefers the user's services.json in the config directory over the installed file; load reads the
 * text and parse turns the JSON object into fields, logging each problem it finds. current() loads
 * lazily on its first call, and setCurrent replaces the copy, so a configuration set before that
 * first call means no file is read.
 */
#include "core/ServicesConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/Logger.h"
#include "core/Paths.h"

#ifndef TB_SERVICES_FILE
// Used when the build does not define TB_SERVICES_FILE.
#define TB_SERVICES_FILE "/usr/share/tamberlyne/tamberlyne-services.json"
#endif

namespace tamberlyne::core {
namespace {

// Empty until current() loads the file or setCurrent fills it.
std::optional<ServicesConfig>& currentSlot() {
  static std::optional<ServicesConfig> config;
  return config;
}

}  // namespace

std::filesystem::path installedServicesFile() {
  // An installed program reads the copy installed beside it (<prefix>/bin -> <prefix>/share/tamberlyne); a program
  // run from its build folder has none there and reads the one it was built with.
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For example /usr/local/bin/tamberlyne gives
    // /usr/local/share/tamberlyne/tamberlyne-services.json; if that is not a regular file, the
    // built-in path is used.
    const auto beside = executable.parent_path().parent_path() / "share" / "tamberlyne" / "tamberlyne-services.json";
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
  }
  return TB_SERVICES_FILE;
}

ServicesConfig ServicesConfig::parse(const std::string& text, const std::string& sourceName) {
  ServicesConfig config;
  // With no callback and exceptions off, bad JSON yields a discarded value instead of a throw.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    TB_LOG_ERROR("Services: " + sourceName + " is not a JSON object - all services off");
    return config;
  }
  // The premium service needs its address, key and IV together: one bad field switches all three off.
  enum class Service { remoteConfig, updates, premium, telemetry };
  struct Field {
    const char* name;
    // Member pointers let one table drive both the copying pass and the clearing pass.
    std::string ServicesConfig::*member;
    Service service;
  };
  const Field fields[] = {
      {"remoteConfigURL", &ServicesConfig::remoteConfigURL, Service::remoteConfig},
      {"updateFeedURL", &ServicesConfig::updateFeedURL, Service::updates},
      {"premiumServiceBaseURL", &ServicesConfig::premiumServiceBaseURL, Service::premium},
      {"premiumPayloadKey", &ServicesConfig::premiumPayloadKey, Service::premium},
      {"premiumPayloadIV", &ServicesConfig::premiumPayloadIV, Service::premium},
      {"telemetryUploadURL", &ServicesConfig::telemetryUploadURL, Service::telemetry},
  };
  // Services with a bad field; the same service may be listed more than once.
  std::vector<Service> off;
  for (const auto& field : fields) {
    auto it = json.find(field.name);
    // A missing or null field leaves its member empty, which leaves that service off without any
    // log line.
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_string()) {
      TB_LOG_ERROR("Services: " + sourceName + " field \"" + field.name + "\" is not a text - that service is off");
      off.push_back(field.service);
      continue;
    }
    config.*field.member = it->get<std::string>();
  }
  // Clearing runs after every field has been read, so a bad field clears fields of the same
  // service that came earlier: a numeric premiumPayloadIV also empties premiumServiceBaseURL and
  // premiumPayloadKey.
  for (const auto& field : fields) {
    if (std::find(off.begin(), off.end(), field.service) != off.end()) (config.*field.member).clear();
  }
  if (auto it = json.find("allowLoopbackHttp"); it != json.end() && !it->is_null()) {
    if (it->is_boolean()) {
      config.allowLoopbackHttp = it->get<bool>();
    } else {
      // A wrong type keeps the default of false.
      TB_LOG_ERROR("Services: " + sourceName + " field \"allowLoopbackHttp\" is not true or false - https only");
    }
  }
  return config;
}

ServicesConfig ServicesConfig::load(const std::filesystem::path& file) {
  auto text = readFile(file);
  if (!text) {
    TB_LOG_ERROR("Services: cannot read " + file.string() + " - all services off");
    // An all-default config: every address empty, so every service off.
    return {};
  }
  return parse(*text, file.string());
}

ServicesConfig ServicesConfig::loadDefault() {
  const auto userFile = configDirectory() / "services.json";
  std::error_code ec;
  // The user file wins whenever it exists, even if it then fails to read; the installed file is
  // read only when no user file exists.
  if (std::filesystem::exists(userFile, ec)) return load(userFile);
  return load(installedServicesFile());
}

const ServicesConfig& ServicesConfig::current() {
  auto& slot = currentSlot();
  // Loaded on first use; later calls return the same object until setCurrent replaces it.
  if (!slot) slot = loadDefault();
  return *slot;
}

void ServicesConfig::setCurrent(ServicesConfig config) { currentSlot() = std::move(config); }

}  // namespace tamberlyne::core
