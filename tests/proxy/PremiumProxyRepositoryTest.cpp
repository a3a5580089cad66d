/*
 * Checks how PremiumProxyRepository turns a refresh into a published list: the key is looked up in
 * the secret store, a non-blank key sends a request through ProxyService to a scripted fake
 * transport, the reply is decoded, and the rows land in proxies while isLoading goes true then
 * false. It also checks what is logged and reported as non-fatal, that the newest refresh wins
 * over any it overtakes, that shutdown drops late answers and results, and how rows become auth
 * proxies. Each step posts back to the main loop, and the fixture counts those posts so every wait
 * runs the loop to an exact total.
 */
#include <gtest/gtest.h>

#include <set>

#include "../core/APIClientFakeTransport.h"
#include "PremiumPayloadVectors.h"
#include "PremiumTestSupport.h"
#include "TestSupport.h"
#include "core/ScopedConnection.h"
#include "core/Text.h"
#include "proxy/PremiumProxyRepository.h"

namespace tamberlyne::proxy {
namespace {

namespace v = testing::vectors;
using testing::FakeHttpTransport;

// Rows with ids counting from 0 and ports firstPort, firstPort+1 and so on; a count of 0 gives
// "[]".
std::string rowsJSON(int count, std::int64_t firstPort = 8000) {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    rows.push_back({{"IP_ID", i}, {"IP", "198.51.100." + std::to_string(i)}, {"port", firstPort + i},
                    {"username", "u" + std::to_string(i)}, {"password", "p" + std::to_string(i)},
                    {"CreatedOn", "2024-01-01"}});
  }
  return rows.dump();
}

class PremiumProxyRepositoryTest : public testing::TelemetryFixture {
 protected:
  // Every change of isLoading is recorded; the connection is the last member, so it is destroyed
  // first and stops the callback before loadingHistory goes.
  PremiumProxyRepositoryTest() {
    secrets.key = "account-key";
    loadingChanges = repository.isLoading.observe([this](const bool& value) { loadingHistory.push_back(value); });
  }

  // Runs one refresh to its end: the key's answer posts once, and a refresh that sends a request once more.
  void refreshAndWait() {
    // Decided before the refresh, from the key the lookup will return: a blank key sends nothing,
    // so there is no reply to wait for.
    const bool sends = secrets.key && !core::isBlank(*secrets.key);
    bool done = false;
    repository.refreshPremiumProxies([&] { done = true; });
    answerLookup();
    // The counter is cumulative across the test, so each wait names the total number of posts
    // expected so far.
    if (sends) postingLoop.runAfterPosts(++expectedPosts);
    EXPECT_TRUE(done);
  }
  void answerLookup() { postingLoop.runAfterPosts(++expectedPosts); }

  // Clears logs, non-fatals and loading history after filling, so each check afterwards sees only
  // what the next refresh does.
  void fillWithTenRows() {
    transport.enqueue(FakeHttpTransport::reply(200, rowsJSON(10)));
    refreshAndWait();
    ASSERT_EQ(repository.proxies.get().size(), 10u);
    logs.clear();
    crashReporter.nonFatals.clear();
    loadingHistory.clear();
  }

  // The same key and IV as the golden vectors, so enciphered replies decode.
  testing::ScopedServicesConfig services{core::ServicesConfig{"", "", "https://premium.example/api", v::kKey, v::kIV, ""}};
  testing::PostCountingLoop postingLoop{loop};
  std::size_t expectedPosts = 0;
  FakeHttpTransport transport;
  core::APIClient client{transport};
  ProxyService service{client, "https://premium.example/api"};
  testing::MemorySecretStore secrets;
  // Declared after the service and the secret store it uses, so it is built after them and
  // destroyed before them.
  PremiumProxyRepository repository{service, secrets};
  std::vector<bool> loadingHistory;
  core::ScopedConnection loadingChanges;
};

TEST_F(PremiumProxyRepositoryTest, ABlankKeyEmptiesTheListWithoutARequest) {
  // Absent, empty and whitespace-only keys, the last including an ideographic space, are all
  // blank.
  for (const std::optional<std::string>& key :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \n\t\u3000")}) {
    secrets.key = "account-key";
    fillWithTenRows();
    const auto requestsBefore = transport.requests().size();
    secrets.key = key;
    refreshAndWait();
    EXPECT_TRUE(repository.proxies.get().empty());
    EXPECT_EQ(transport.requests().size(), requestsBefore);
    EXPECT_TRUE(loadingHistory.empty()) << "isLoading must not change";
    EXPECT_TRUE(logs.lines().empty());
  }
}

// The key is not trimmed: its leading space is sent percent-encoded as %20.
TEST_F(PremiumProxyRepositoryTest, TheKeyIsSentAsStored) {
  secrets.key = " abc";
  transport.enqueue(FakeHttpTransport::reply(200, "[]"));
  refreshAndWait();
  ASSERT_EQ(transport.requests().size(), 1u);
  EXPECT_EQ(transport.requests()[0].url,
            "https://premium.example/api/License.ashx?MethodName=GPP&Key=%20abc&RequestFrom=Mac");
}

// Each case starts from ten rows and checks the rows left, the log lines as ordered fragments and
// the non-fatal count; every outcome shows loading on then off, every failure empties the list,
// and no line may contain the key.
TEST_F(PremiumProxyRepositoryTest, EveryOutcomeIsPublishedAndFailuresEmptyTheList) {
  const std::string decodeLine =
      "PremiumProxyRepository: payload decode/decrypt failed unexpectedly - The operation couldn’t be completed. "
      "(PremiumProxyDecryptError error 2.)";
  struct Case {
    std::string name;
    core::HttpResult reply;
    std::size_t rows;
    std::vector<std::string> lines;  // fragments of the written lines, in order
    std::size_t nonFatals;
  };
  const std::vector<Case> cases = {
      {"plain rows", FakeHttpTransport::reply(200, v::kRowsPlaintext), 3, {}, 0},
      {"enciphered rows", FakeHttpTransport::reply(200, v::kRowsBase64), 3, {}, 0},
      {"plain empty list", FakeHttpTransport::reply(200, "[]"), 0, {}, 0},
      {"enciphered empty list", FakeHttpTransport::reply(200, v::kEmptyListBase64), 0, {}, 0},
      {"undecryptable", FakeHttpTransport::reply(200, "garbage"), 0, {decodeLine, "Non-fatal recorded: "}, 1},
      {"server error",
       FakeHttpTransport::reply(503, "down"),
       0,
       {"APIClient server error - HTTP 503", "Non-fatal recorded: Server error. Try again later.",
        "ProxyService: getPremiumProxies failed - Server error. Try again later."},
       1},
      {"unauthorized",
       FakeHttpTransport::reply(401, ""),
       0,
       {"ProxyService: getPremiumProxies failed - Authentication failed."},
       0},
      {"transport failure",
       FakeHttpTransport::failure(core::HttpErrorKind::bodyTooLarge, "The response is larger than allowed."),
       0,
       {"ProxyService: getPremiumProxies failed - The response is larger than allowed."},
       0},
  };
  for (const auto& c : cases) {
    fillWithTenRows();
    transport.enqueue(c.reply);
    refreshAndWait();
    EXPECT_EQ(repository.proxies.get().size(), c.rows) << c.name;
    EXPECT_EQ(loadingHistory, (std::vector<bool>{true, false})) << c.name;
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << c.name << ": " << lines[i];
      // The account key must never appear in a log line.
      EXPECT_EQ(lines[i].find("account-key"), std::string::npos) << c.name;
    }
    EXPECT_EQ(crashReporter.nonFatals.size(), c.nonFatals) << c.name;
  }
}

// A refresh for which no thread can be started (the user's thread or process limit is reached) fails as a failed
// fetch does: the list emptied, the loading over, and the refresh's completion called.
TEST_F(PremiumProxyRepositoryTest, ARefreshWhoseThreadCannotStartFailsAsAFailedFetch) {
  fillWithTenRows();
  const auto requestsBefore = transport.requests().size();
  {
    // Thread starts fail only inside this scope; the refresh must still finish, log one line and
    // send nothing.
    testing::ThreadStartsFail noThreads;
    refreshAndWait();
  }
  EXPECT_TRUE(repository.proxies.get().empty());
  EXPECT_EQ(loadingHistory, (std::vector<bool>{true, false}));
  EXPECT_EQ(transport.requests().size(), requestsBefore);
  EXPECT_EQ(logs.lines().size(), 1u);
  EXPECT_TRUE(logs.contains("BackgroundWork: cannot start a thread - Resource temporarily unavailable"));
}

// Port 70000 is clamped to 65535 and -1 to 0; each call makes new ids, so two calls over three
// rows give six distinct ids while every other field matches.
TEST_F(PremiumProxyRepositoryTest, AuthProxiesTakeFreshIdsAndClampedPorts) {
  transport.enqueue(FakeHttpTransport::reply(200, v::kRowsPlaintext));
  refreshAndWait();
  const auto first = repository.premiumAuthProxies();
  const auto second = repository.premiumAuthProxies();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].host, "203.0.113.10");
  EXPECT_EQ(first[0].port, 8080);
  EXPECT_EQ(first[1].port, 65535);
  EXPECT_EQ(first[2].port, 0);
  EXPECT_EQ(first[2].username, "gamma");
  EXPECT_EQ(first[2].password, "g:p@ss/1");
  std::set<std::string> ids;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::tie(first[i].host, first[i].port, first[i].username, first[i].password),
              std::tie(second[i].host, second[i].port, second[i].username, second[i].password));
    ids.insert(first[i].id.toString());
    ids.insert(second[i].id.toString());
  }
  EXPECT_EQ(ids.size(), 6u);
}

// Both fetches are held. If the older is released first its rows are dropped, the list keeps its
// ten rows and loading stays on; if the newer comes first its two rows are published and the older
// is dropped later. Each refresh's completion runs either way.
TEST_F(PremiumProxyRepositoryTest, TheNewestRefreshWinsWhicheverFinishesFirst) {
  for (const bool olderFinishesFirst : {true, false}) {
    fillWithTenRows();
    const std::size_t base = transport.requests().size();
    transport.enqueue(FakeHttpTransport::reply(200, rowsJSON(1)), /*held=*/true);
    transport.enqueue(FakeHttpTransport::reply(200, rowsJSON(2)), /*held=*/true);
    int done = 0;
    // The older request must take the first scripted reply, so it reaches the transport before the newer starts.
    repository.refreshPremiumProxies([&] { ++done; });
    answerLookup();
    // Waiting for the first request keeps the two refreshes from racing for the scripted replies.
    transport.waitForRequests(base + 1);
    repository.refreshPremiumProxies([&] { ++done; });
    answerLookup();

    transport.release(base + (olderFinishesFirst ? 0 : 1));
    postingLoop.runAfterPosts(++expectedPosts);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(repository.proxies.get().size(), olderFinishesFirst ? 10u : 2u) << "an overtaken result is dropped";
    EXPECT_EQ(repository.isLoading.get(), olderFinishesFirst);

    transport.release(base + (olderFinishesFirst ? 1 : 0));
    postingLoop.runAfterPosts(++expectedPosts);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(repository.proxies.get().size(), 2u);
    EXPECT_FALSE(repository.isLoading.get());
  }
}

// A blank key empties the list and ends loading at once, and the fetch still held cannot bring
// rows back.
TEST_F(PremiumProxyRepositoryTest, ABlankKeyOvertakesAFetchInFlight) {
  fillWithTenRows();
  const std::size_t held = transport.requests().size();
  transport.enqueue(FakeHttpTransport::reply(200, rowsJSON(3)), /*held=*/true);
  repository.refreshPremiumProxies();
  answerLookup();
  EXPECT_TRUE(repository.isLoading.get());
  secrets.key.reset();
  repository.refreshPremiumProxies();
  answerLookup();
  EXPECT_TRUE(repository.proxies.get().empty());
  EXPECT_FALSE(repository.isLoading.get());

  transport.release(held);
  postingLoop.runAfterPosts(++expectedPosts);
  EXPECT_TRUE(repository.proxies.get().empty()) << "rows for a removed key must not come back";
  EXPECT_FALSE(repository.isLoading.get());
}

TEST_F(PremiumProxyRepositoryTest, AResultArrivingAfterShutdownIsDropped) {
  transport.enqueue(FakeHttpTransport::reply(200, rowsJSON(3)), /*held=*/true);
  repository.refreshPremiumProxies();
  answerLookup();
  transport.release(0);
  repository.shutdown();  // joins the worker, whose result is already queued
  loop.runUntilIdle();
  EXPECT_TRUE(repository.proxies.get().empty());
}

// A locked or slow keyring: the refresh returns at once, and nothing is sent or shown as loading until the key is
// known. The key is looked up only when a refresh asks for it.
TEST_F(PremiumProxyRepositoryTest, TheKeyIsLookedUpOnlyForARefreshAndNotWaitedFor) {
  secrets.holdLookups = true;
  EXPECT_EQ(secrets.lookups, 0u);
  // This reply goes out only once the held lookup is answered.
  transport.enqueue(FakeHttpTransport::reply(200, rowsJSON(3)));
  bool done = false;
  repository.refreshPremiumProxies([&] { done = true; });
  EXPECT_EQ(secrets.lookups, 1u);
  loop.runUntilIdle();
  EXPECT_FALSE(done);
  EXPECT_TRUE(transport.requests().empty());
  EXPECT_TRUE(loadingHistory.empty());

  secrets.key = "key-stored-meanwhile";  // the answer carries what the store holds when it answers
  secrets.answerHeldLookup(0);
  // Loading turns on as soon as the key is known, before the fetch's result is posted.
  EXPECT_TRUE(repository.isLoading.get());
  postingLoop.runAfterPosts(++expectedPosts);
  EXPECT_TRUE(done);
  ASSERT_EQ(transport.requests().size(), 1u);
  EXPECT_NE(transport.requests()[0].url.find("Key=key-stored-meanwhile"), std::string::npos);
  EXPECT_EQ(repository.proxies.get().size(), 3u);
  EXPECT_EQ(loadingHistory, (std::vector<bool>{true, false}));
}

// Two refreshes whose keys are still being looked up: only the newer one fetches and publishes, whichever answer
// comes first; both finish.
TEST_F(PremiumProxyRepositoryTest, ARefreshOvertakenWhileItsKeyIsLookedUpSendsNothing) {
  for (const bool olderAnswersFirst : {true, false}) {
    fillWithTenRows();
    const auto requestsBefore = transport.requests().size();
    secrets.holdLookups = true;
    secrets.heldLookups.clear();
    transport.enqueue(FakeHttpTransport::reply(200, rowsJSON(2)));
    int done = 0;
    repository.refreshPremiumProxies([&] { ++done; });
    repository.refreshPremiumProxies([&] { ++done; });
    // Whichever lookup answers first, only the newer refresh sends, so one scripted reply serves
    // both orders.
    secrets.answerHeldLookup(olderAnswersFirst ? 0 : 1);
    secrets.answerHeldLookup(olderAnswersFirst ? 1 : 0);
    postingLoop.runAfterPosts(++expectedPosts);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(transport.requests().size(), requestsBefore + 1) << "only the newer refresh sends";
    EXPECT_EQ(repository.proxies.get().size(), 2u);
    EXPECT_FALSE(repository.isLoading.get());
    // Lookups answer at once again for the next pass's fillWithTenRows.
    secrets.holdLookups = false;
  }
}

// After shutdown a key answer starts nothing: no request, no loading change, and the completion is
// never called.
TEST_F(PremiumProxyRepositoryTest, AKeyArrivingAfterShutdownStartsNothing) {
  secrets.holdLookups = true;
  bool done = false;
  repository.refreshPremiumProxies([&] { done = true; });
  repository.shutdown();
  secrets.answerHeldLookup(0);
  loop.runUntilIdle();
  EXPECT_FALSE(done);
  EXPECT_TRUE(transport.requests().empty());
  EXPECT_TRUE(loadingHistory.empty());
}

}  // namespace
}  // namespace tamberlyne::proxy
