#pragma once
#include <filesystem>
#include <string>

namespace tamberlyne::core {

// Where the program's services live, read once at start-up from the services file. An empty value switches that
// service off. No secret is compiled into the program: the payload key and IV come only from here.
struct ServicesConfig {
  std::string remoteConfigURL;
  std::string updateFeedURL;
  std::string premiumServiceBaseURL;
  std::string premiumPayloadKey;  // 16 bytes, as text
  std::string premiumPayloadIV;   // 16 bytes, as text
  std::string telemetryUploadURL;
  // Off unless the file says true: lets the service addresses use plain http to literal loopback addresses
  // (the demo and the tests serve there). Off, every service address must be https.
  bool allowLoopbackHttp = false;

  // Reads the user's file ($XDG_CONFIG_HOME/tamberlyne/services.json) when it exists, else the installed one.
  static ServicesConfig loadDefault();
  // Reads one file. Not JSON, or not an object: every service off. A field of the wrong type: that service off.
  // Each problem is one error line naming the file (and the field).
  static ServicesConfig load(const std::filesystem::path& file);
  static ServicesConfig parse(const std::string& text, const std::string& sourceName);

  // The configuration read at start-up; tests may replace it.
  static const ServicesConfig& current();
  static void setCurrent(ServicesConfig config);

  bool operator==(const ServicesConfig&) const = default;
};

std::filesystem::path installedServicesFile();

}  // namespace tamberlyne::core
