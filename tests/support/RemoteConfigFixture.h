#pragma once
// A remote configuration manager over the real HTTP client and a service on loopback, with recorded telemetry and
// virtual time: `activate` serves values and fetches them past the minimum interval.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

#include "RemoteConfigTestServer.h"
#include "TestSupport.h"
#include "core/HttpRemoteConfigClient.h"
#include "core/HttpTransport.h"
#include "core/RemoteConfigManager.h"

namespace tamberlyne::testing {

class RemoteConfigFixture : public TelemetryFixture {
 protected:
  using Json = nlohmann::json;

  RemoteConfigFixture() {
    using namespace std::chrono_literals;
    core::HttpRemoteConfigClient::Options options;
    options.url = server.url();
    options.cacheFile = dir.path() / "remote-config.json";
    options.timeout = 2s;
    options.allowLoopbackHttp = true;
    options.clock = [this] { return now; };
    manager = std::make_unique<core::RemoteConfigManager>(
        std::make_unique<core::HttpRemoteConfigClient>(options, std::make_shared<core::CurlHttpTransport>()));
  }

  // Serves the values (each a text, or JSON made into text) and fetches them past the interval.
  void activate(const Json& values, int status = 200) {
    Json body = Json::object();
    for (const auto& [key, value] : values.items()) {
      body[key] = value.is_string() || value.is_boolean() ? value : Json(value.dump());
    }
    server.serve(body.dump(), status);
    now += std::chrono::seconds(3601);
    fetch();
  }
  void fetch() {
    bool done = false;
    manager->fetchRemoteConfig([&] { done = true; });
    ASSERT_TRUE(runLoopUntil(loop, [&] { return done; }));
  }
  std::size_t nonFatals() const { return crashReporter.nonFatals.size(); }

  TempDir dir;
  RemoteConfigTestServer server;
  std::chrono::system_clock::time_point now{std::chrono::seconds(1'800'000'000)};
  std::unique_ptr<core::RemoteConfigManager> manager;
};

}  // namespace tamberlyne::testing
