/*
 * Runs HttpRemoteConfigClient against a local RemoteConfigTestServer through a real
 * CurlHttpTransport, with time taken from the fixture's now field instead of the system clock.
 * makeClient builds a client with a 400 ms timeout, a 4096-byte body limit, a one-hour minimum
 * fetch interval and two defaults. fetch runs the fixture's loop until the completion arrives.
 * Tests move now across the interval, count server requests to see whether the network was used,
 * and check the cache file, the error codes, and what the descriptions and log lines leave out.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "RemoteConfigTestServer.h"
#include "TestSupport.h"
#include "core/HttpRemoteConfigClient.h"
#include "core/Paths.h"
#include "core/ServicesConfig.h"

namespace tamberlyne::core {
namespace {

using namespace std::chrono_literals;

class RemoteConfigClientTest : public testing::TelemetryFixture {
 protected:
  std::unique_ptr<HttpRemoteConfigClient> makeClient(std::string url) {
    HttpRemoteConfigClient::Options options;
    options.url = std::move(url);
    options.cacheFile = cacheFile;
    options.timeout = 400ms;
    options.maxBodyBytes = 4096;
    options.allowLoopbackHttp = true;
    // The lambda reads now on every call, so moving now moves the client's time without waiting.
    options.clock = [this] { return now; };
    auto client = std::make_unique<HttpRemoteConfigClient>(options, std::make_shared<CurlHttpTransport>());
    // A fetch less than 3600 s after the last successful one is answered with usingPreFetchedData
    // and makes no request.
    client->setMinimumFetchInterval(3600s);
    // flag's default is the boolean true, which stringValue reports as the text "true".
    client->setDefaults({{"a", std::string("default")}, {"flag", true}});
    return client;
  }
  std::unique_ptr<HttpRemoteConfigClient> makeClient() { return makeClient(server.url()); }

  // Starts a fetch and runs the loop until the completion has been called. If it never is, the
  // EXPECT fails and an error with code 0 is returned, so the caller still gets a value.
  RemoteFetchResult fetch(RemoteConfigClient& client) {
    std::optional<RemoteFetchResult> result;
    client.fetchAndActivate([&](const RemoteFetchResult& r) { result = r; });
    EXPECT_TRUE(testing::runLoopUntil(loop, [&] { return result.has_value(); }));
    return result.value_or(RemoteConfigError{0, "no result"});
  }

  // Returns -1 for a success status, which has no code, so comparing it with any error code fails.
  static std::int64_t errorCode(const RemoteFetchResult& result) {
    const auto* error = std::get_if<RemoteConfigError>(&result);
    return error ? error->code : -1;
  }

  testing::TempDir dir;
  std::filesystem::path cacheFile = dir.path() / "cache" / "remote-config.json";
  // A fixed instant, so throttling depends only on how far each test moves it.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1'800'000'000s);
  testing::RemoteConfigTestServer server;
};

TEST(RemoteConfigClientOptions, PlainHttpToLoopbackOnlyWhenTheServicesFileSaysSo) {
  // The process-wide config is saved here and restored at the end. EXPECT rather than ASSERT
  // inside the loop lets that restore run even when a check fails.
  const ServicesConfig saved = ServicesConfig::current();
  for (const bool allowed : {false, true}) {
    ServicesConfig config;
    config.remoteConfigURL = "http://127.0.0.1:9/config";
    config.allowLoopbackHttp = allowed;
    ServicesConfig::setCurrent(config);
    // defaultOptions takes both the URL and the loopback flag from whichever ServicesConfig is
    // current when it is called.
    const auto options = HttpRemoteConfigClient::defaultOptions();
    EXPECT_EQ(options.url, "http://127.0.0.1:9/config");
    EXPECT_EQ(options.allowLoopbackHttp, allowed);
  }
  ServicesConfig::setCurrent(saved);
}

TEST_F(RemoteConfigClientTest, ServesRegisteredDefaultsBeforeAnyFetch) {
  auto client = makeClient();
  EXPECT_EQ(client->stringValue("a"), "default");
  EXPECT_TRUE(client->boolValue("flag"));
  EXPECT_EQ(client->stringValue("flag"), "true");
  // A missing key gives empty text and false rather than failing.
  EXPECT_EQ(client->stringValue("missing"), "");
  EXPECT_FALSE(client->boolValue("missing"));
}

TEST_F(RemoteConfigClientTest, FetchActivatesThenThrottlesForTheInterval) {
  // Remote switches arrive as text: "false" reads as false and "TRUE" as true. The number 5 is
  // neither text nor a switch.
  server.serve(R"({"a": "remote", "flag": "false", "switch": "TRUE", "number": 5})");
  auto client = makeClient();
  EXPECT_EQ(fetch(*client), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  EXPECT_EQ(client->stringValue("a"), "remote");
  EXPECT_FALSE(client->boolValue("flag"));
  EXPECT_TRUE(client->boolValue("switch"));
  EXPECT_EQ(client->stringValue("number"), "");  // neither text nor switch

  server.serve(R"({"a": "newer"})");
  // 3599 s after the fetch is still inside the 3600 s interval, so no request is made.
  now += 3599s;
  EXPECT_EQ(fetch(*client), RemoteFetchResult(RemoteFetchStatus::usingPreFetchedData));
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(client->stringValue("a"), "remote");

  // At exactly 3600 s the interval has passed and the client fetches again.
  now += 1s;
  EXPECT_EQ(fetch(*client), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  EXPECT_EQ(server.requests(), 2);
  EXPECT_EQ(client->stringValue("a"), "newer");
  EXPECT_EQ(client->stringValue("flag"), "true");  // no longer fetched: the default again
}

TEST_F(RemoteConfigClientTest, RestartWithinTheIntervalUsesTheCacheWithoutARequest) {
  server.serve(R"({"a": "remote"})");
  makeClient().reset();  // a client that never fetched writes nothing
  EXPECT_FALSE(std::filesystem::exists(cacheFile));
  EXPECT_EQ(fetch(*makeClient()), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  const auto perms = std::filesystem::status(cacheFile).permissions();
  // The cache file is owner read/write only.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // 1800 s later, a new client loads the cache at construction and treats the fetch time stored
  // there as its last fetch.
  now += 1800s;
  auto restarted = makeClient();
  EXPECT_EQ(restarted->stringValue("a"), "remote");  // loaded at start, before any fetch
  EXPECT_EQ(fetch(*restarted), RemoteFetchResult(RemoteFetchStatus::usingPreFetchedData));
  EXPECT_EQ(server.requests(), 1);

  // Another 1800 s makes 3600 s since the cached fetch, so this client requests again.
  now += 1800s;
  auto later = makeClient();
  EXPECT_EQ(fetch(*later), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  EXPECT_EQ(server.requests(), 2);
}

TEST_F(RemoteConfigClientTest, FailuresKeepTheActiveValuesAndDoNotThrottle) {
  server.serve(R"({"a": "good"})");
  auto client = makeClient();
  ASSERT_EQ(fetch(*client), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));

  struct Case {
    const char* name;
    std::string body;
    int status;
    bool hang;
    std::int64_t code;
  };
  // Each body contains the word secret, to show that no error description echoes the response. The
  // oversized body is larger than the 4096-byte limit, and the hanging response outlasts the 400
  // ms timeout. Both surface as transport errors.
  const Case cases[] = {
      {"http error", R"({"a": "secret-in-error-page"})", 503, false, RemoteConfigError::httpStatus},
      {"undecodable", "{\"a\": \"secret-in-broken", 200, false, RemoteConfigError::invalidDocument},
      {"not an object", R"(["secret-in-array"])", 200, false, RemoteConfigError::invalidDocument},
      {"oversized", "{\"a\": \"" + std::string(8192, 'x') + "\"}", 200, false, RemoteConfigError::transport},
      {"hangs", R"({"a": "late"})", 200, true, RemoteConfigError::transport},
  };
  for (const auto& c : cases) {
    // Each round first steps past the interval started by the successful fetch above, so every
    // case reaches the server.
    now += 3600s;
    const int before = server.requests();
    server.serve(c.body, c.status);
    if (c.hang) server.hang();
    const auto result = fetch(*client);
    server.release();
    EXPECT_EQ(errorCode(result), c.code) << c.name;
    EXPECT_EQ(std::get<RemoteConfigError>(result).localizedDescription.find("secret"), std::string::npos) << c.name;
    EXPECT_EQ(client->stringValue("a"), "good") << c.name;
    // Each failing fetch makes exactly one request, with no retry.
    EXPECT_EQ(server.requests(), before + 1) << c.name;
  }
  // The failures did not start the interval: the next call asks the service again.
  server.serve(R"({"a": "again"})");
  EXPECT_EQ(fetch(*client), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  EXPECT_EQ(client->stringValue("a"), "again");
}

TEST_F(RemoteConfigClientTest, OverlappingFetchesShareOneRequest) {
  server.serve(R"({"a": "shared"})");
  server.hang();
  auto client = makeClient();
  std::vector<RemoteFetchResult> results;
  client->fetchAndActivate([&](const RemoteFetchResult& r) { results.push_back(r); });
  // Waits until the first request is held at the server, so the second call surely overlaps it.
  ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return server.requests() == 1; }));
  client->fetchAndActivate([&](const RemoteFetchResult& r) { results.push_back(r); });
  server.release();
  ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return results.size() == 2; }));
  // One request and two identical completions: the second call joined the request already in
  // flight.
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(results[0], RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  EXPECT_EQ(results[1], results[0]);
}

TEST_F(RemoteConfigClientTest, SwitchedOffServiceFailsWithoutARequest) {
  // An empty URL switches the service off. The fetch fails with disabled, no request is made, and
  // the defaults stay active.
  auto client = makeClient("");
  EXPECT_EQ(errorCode(fetch(*client)), RemoteConfigError::disabled);
  EXPECT_EQ(server.requests(), 0);
  EXPECT_EQ(client->stringValue("a"), "default");
}

// A cache that cannot be read, or not even looked up, is left alone: the client starts from the defaults and says so
// once, without the cache's contents.
TEST_F(RemoteConfigClientTest, UnreadableCacheStartsFromDefaults) {
  const auto folder = cacheFile.parent_path();
  ASSERT_TRUE(ensurePrivateDirectory(folder));
  // The relative target makes loop point to itself, so any path through it fails to resolve with
  // ELOOP.
  ASSERT_EQ(::symlink("loop", (folder / "loop").c_str()), 0);
  struct Case {
    const char* name;
    std::filesystem::path file;
  };
  // The last case's 300-character folder name exceeds the 255-byte name limit of common file
  // systems.
  const Case cases[] = {
      {"a damaged file", cacheFile},
      {"a folder that links to itself", folder / "loop" / "remote-config.json"},
      {"a name longer than the system allows", folder / std::string(300, 'x') / "remote-config.json"},
  };
  // Only the first case reads this damaged cache. Its word password must not appear in any log
  // line.
  ASSERT_TRUE(writeFileAtomically(cacheFile, "{\"entries\": [\"password\"", nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    // Changing the fixture's cacheFile before makeClient points the new client at this case's
    // path.
    cacheFile = c.file;
    auto client = makeClient();
    EXPECT_EQ(client->stringValue("a"), "default");
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains("cached remote configuration is unreadable - starting from the defaults"));
    for (const auto& line : logs.lines()) EXPECT_EQ(line.find("password"), std::string::npos);
  }
}

// A fetch for which no thread can be started (the user's thread or process limit is reached) fails as a fetch that
// cannot reach the service does, and does not start the interval.
TEST_F(RemoteConfigClientTest, AFetchWhoseThreadCannotStartFailsAsUnreachable) {
  server.serve(R"({"a": "remote"})");
  auto client = makeClient();
  {
    testing::ThreadStartsFail noThreads;
    const auto result = fetch(*client);
    EXPECT_EQ(errorCode(result), RemoteConfigError::transport);
    // The description ends with the system's message for EAGAIN.
    EXPECT_EQ(std::get<RemoteConfigError>(result).localizedDescription,
              "The remote configuration could not be fetched: Resource temporarily unavailable");
  }
  // No request was sent, so the failed thread start never reached the network.
  EXPECT_EQ(server.requests(), 0);
  EXPECT_EQ(client->stringValue("a"), "default");
  EXPECT_EQ(fetch(*client), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  EXPECT_EQ(client->stringValue("a"), "remote");
}

TEST_F(RemoteConfigClientTest, DamagedFetchTimeInTheCacheCountsAsNeverFetched) {
  server.serve(R"({"a": "remote"})");
  ASSERT_TRUE(ensurePrivateDirectory(cacheFile.parent_path()));
  // The largest 64-bit signed value, its negation and zero are all treated as no previous fetch.
  // The cached entries are still served.
  for (const char* fetchedAt : {"9223372036854775807", "-9223372036854775807", "0"}) {
    ASSERT_TRUE(writeFileAtomically(
        cacheFile, std::string("{\"fetchedAt\": ") + fetchedAt + ", \"entries\": {\"a\": \"cached\"}}", nullptr));
    auto client = makeClient();
    EXPECT_EQ(client->stringValue("a"), "cached") << fetchedAt;
    EXPECT_EQ(fetch(*client), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote)) << fetchedAt;
  }
}

TEST_F(RemoteConfigClientTest, FetchTimeInTheFutureDoesNotThrottle) {
  server.serve(R"({"a": "remote"})");
  ASSERT_EQ(fetch(*makeClient()), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  now -= 24h;  // the clock was set back
  // The new client's cached fetch time lies 24 h ahead of now, and that must not count as being
  // inside the interval.
  EXPECT_EQ(fetch(*makeClient()), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  EXPECT_EQ(server.requests(), 2);
}

TEST_F(RemoteConfigClientTest, CompletionsAreDroppedWithTheClient) {
  server.serve(R"({"a": "remote"})");
  ASSERT_EQ(fetch(*makeClient()), RemoteFetchResult(RemoteFetchStatus::fetchedFromRemote));
  int calls = 0;
  makeClient()->fetchAndActivate([&](const RemoteFetchResult&) { ++calls; });  // within the interval: posted
  now += 3600s;
  server.hang();
  makeClient()->fetchAndActivate([&](const RemoteFetchResult&) { ++calls; });  // in flight: the worker is joined
  server.release();
  // Drains the loop. Each client from makeClient was destroyed at the end of its statement, so
  // neither the posted completion nor the in-flight one may run.
  loop.runUntilIdle();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tamberlyne::core
