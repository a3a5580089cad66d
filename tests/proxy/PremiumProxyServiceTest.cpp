// The premium path end to end over real sockets: repository, service client and libcurl against the fake service.
#include <gtest/gtest.h>

#include "FakePremiumService.h"
#include "PremiumPayloadVectors.h"
#include "PremiumTestSupport.h"
#include "TestSupport.h"
#include "proxy/PremiumProxyRepository.h"
#include "proxy/PremiumProxyRequest.h"

namespace tamberlyne::proxy {
namespace {

namespace v = testing::vectors;
using tools::FakePremiumService;
using tools::PayloadWrapping;

// The account key starts with a space and holds characters that mean something in a query string,
// plus a non-ASCII letter, so the request test can check that each is percent-encoded and that the
// fake decodes it back to the same text.
const std::string kAccountKey = " a+b&c=d/é%#";

// Members are built in declaration order. The fake starts, and baseURL is read only after that.
// The counting loop installs itself as the main loop before any refresh can post to it.
class PremiumProxyServiceTest : public testing::TelemetryFixture {
 protected:
  // Every test starts with a readable, non-blank key in the in-memory store.
  PremiumProxyServiceTest() { secrets.key = kAccountKey; }

  // Runs one refresh that sends a request, up to its published result: the key's answer, then the fetch's.
  void refreshAndWait() { refreshAndWait(repository); }
  // `posts` is a running total because runAfterPosts waits for that many posts since the loop was
  // installed. Each call adds two, so a refresh path that posts fewer than two would block here.
  void refreshAndWait(PremiumProxyRepository& target) {
    target.refreshPremiumProxies();
    postingLoop.runAfterPosts(++posts);  // the key: the request goes out
    // Waits for the second post, then drains the loop so proxies and isLoading are settled before
    // the test reads them.
    postingLoop.runAfterPosts(++posts);
  }

  // The fake accepts kAccountKey and serves the vector rows. Wrapping starts bare, and tests
  // switch it with setWrapping.
  FakePremiumService fake{{kAccountKey, v::kKey, v::kIV, v::kRowsPlaintext, PayloadWrapping::bare}};
  int port = fake.start();
  // Points the services configuration at the running fake, with the same v::kKey and v::kIV that
  // the fake is given.
  testing::ScopedServicesConfig services{core::ServicesConfig{"", "", fake.baseURL(), v::kKey, v::kIV, ""}};
  testing::PostCountingLoop postingLoop{loop};
  std::size_t posts = 0;
  core::CurlHttpTransport transport;
  core::APIClient client{transport};
  // The base ends in a slash and has a query and a fragment. The expected request target shows
  // that the fake receives only "/api/License.ashx" plus the three items. The true flag is what
  // lets the plain-http loopback fake be reached.
  ProxyService service{client, fake.baseURL() + "/api/?stale=1#top", true};
  testing::MemorySecretStore secrets;
  PremiumProxyRepository repository{service, secrets};
};

// The list is reset before each wrapping, so a list left over from the previous pass cannot
// satisfy the size check. The third row's password holds ':', '@' and '/', which must survive
// intact.
TEST_F(PremiumProxyServiceTest, ARefreshFillsTheRepositoryInEveryWrapping) {
  for (const auto wrapping : tools::allPayloadWrappings()) {
    fake.setWrapping(wrapping);
    repository.proxies.set({});
    refreshAndWait();
    ASSERT_EQ(repository.proxies.get().size(), 3u) << toString(wrapping);
    EXPECT_EQ(repository.proxies.get()[2].password, "g:p@ss/1") << toString(wrapping);
    EXPECT_FALSE(repository.isLoading.get());
  }
  EXPECT_TRUE(logs.lines().empty());
}

// Shows the encoding byte by byte: a space becomes %20, '+' becomes %2B, '/' becomes %2F, and é
// becomes its two UTF-8 bytes %C3%A9. The stale query and fragment of the base are gone.
TEST_F(PremiumProxyServiceTest, TheRequestCarriesExactlyTheThreeQueryItems) {
  refreshAndWait();
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target,
            "/api/License.ashx?MethodName=GPP&Key=%20a%2Bb%26c%3Dd%2F%C3%A9%25%23&RequestFrom=Mac");
  // The server decoded the key back to exactly what is stored, or it would have answered 401.
  EXPECT_EQ(repository.proxies.get().size(), 3u);
}

// A whitespace-only key counts as blank. The repository stops after the key's answer, so `posts`
// moves by one, and the fake still has only the first request.
TEST_F(PremiumProxyServiceTest, ABlankKeySendsNothingAndEmptiesTheList) {
  refreshAndWait();
  ASSERT_EQ(repository.proxies.get().size(), 3u);
  secrets.key = "  \n";
  repository.refreshPremiumProxies();
  postingLoop.runAfterPosts(++posts);  // the key's answer; nothing more is posted
  EXPECT_TRUE(repository.proxies.get().empty());
  EXPECT_EQ(fake.requests().size(), 1u);
}

// Each case first runs a good refresh, so a full list of three is present and emptying it is
// observable. It then clears the logs so only the failing refresh's lines are checked.
TEST_F(PremiumProxyServiceTest, AnyFailureEmptiesTheList) {
  struct Case {
    std::string name;
    std::optional<tools::FakeReply> reply;
    std::optional<std::string> key;
    std::string line;  // a written line that names the failure
  };
  const std::vector<Case> cases = {
      {"wrong account key", {}, "someone-else", "getPremiumProxies failed - Authentication failed."},
      {"server error", tools::FakeReply{503, "busy"}, {}, "APIClient server error - HTTP 503"},
      {"garbage", FakePremiumService::garbageReply(), {}, "payload decode/decrypt failed unexpectedly"},
      {"multi-megabyte body", FakePremiumService::oversizedReply(6 * 1024 * 1024), {},
       "getPremiumProxies failed - The response is larger than allowed."},
  };
  for (const auto& c : cases) {
    // Returns the fake to its normal replies after the previous case's scripted one.
    fake.setScriptedReply(std::nullopt);
    secrets.key = kAccountKey;
    refreshAndWait();
    ASSERT_EQ(repository.proxies.get().size(), 3u) << c.name;
    logs.clear();

    fake.setScriptedReply(c.reply);
    // Only the wrong-key case replaces the key; the others fail on the reply alone.
    if (c.key) secrets.key = c.key;
    refreshAndWait();
    EXPECT_TRUE(repository.proxies.get().empty()) << c.name;
    EXPECT_FALSE(repository.isLoading.get()) << c.name;
    EXPECT_TRUE(logs.contains(c.line)) << c.name;
    // No written line may contain a fragment of the stored key, whatever the failure was.
    for (const auto& line : logs.lines()) {
      EXPECT_EQ(line.find("a+b"), std::string::npos) << "the account key leaked: " << line;
      EXPECT_EQ(line.find("hunter"), std::string::npos);
    }
  }
}

// makePremiumProxiesRequest gives an HttpRequest or an APIError. The third argument allows plain
// http to loopback. Any base that is not https, or not a URL at all, is refused even with that
// flag on.
TEST_F(PremiumProxyServiceTest, OnlyHttpsLeavesTheMachine) {
  for (const std::string base : {"http://premium.example", "ftp://127.0.0.1", "", "not a url"}) {
    EXPECT_EQ(std::get<core::APIError>(makePremiumProxiesRequest("k", base, true)), core::APIError::invalidURL)
        << base;
  }
  // Plain http to loopback only with the services file's switch on, and never to a name.
  const std::pair<std::string, bool> loopback[] = {
      {"http://127.0.0.1:8080", false}, {"http://[::1]:8080", false}, {"http://localhost:8080", true}};
  // Numeric loopback in IPv4 or IPv6 passes only when the flag is true. "localhost" is refused
  // either way.
  for (const auto& [base, refusedEvenWhenAllowed] : loopback) {
    EXPECT_EQ(std::get<core::APIError>(makePremiumProxiesRequest("k", base, false)), core::APIError::invalidURL)
        << base;
    EXPECT_EQ(std::holds_alternative<core::APIError>(makePremiumProxiesRequest("k", base, true)),
              refusedEvenWhenAllowed)
        << base;
  }
  // Even with the loopback flag passed as true, an https request does not carry allowLoopbackHttp.
  const auto request =
      std::get<core::HttpRequest>(makePremiumProxiesRequest("k", "https://premium.example", true));
  EXPECT_FALSE(request.allowLoopbackHttp);
  EXPECT_TRUE(request.ignoreCache);
  EXPECT_EQ(request.timeout, std::chrono::seconds(60));
  EXPECT_TRUE(request.headers.empty());
  EXPECT_TRUE(request.body.empty());

  // A plain-http service elsewhere than loopback is refused before anything is sent.
  ProxyService remote{client, "http://premium.example"};
  PremiumProxyRepository remoteRepository{remote, secrets};
  refreshAndWait(remoteRepository);
  EXPECT_TRUE(logs.contains("ProxyService: getPremiumProxies failed - Invalid request URL."));
  EXPECT_TRUE(fake.requests().empty());
}

// Joining never doubles a slash. It keeps any path and port, and drops the base's query and
// fragment before appending "/License.ashx?".
TEST(PremiumProxyRequest, BaseAddressesJoinTheHandlerPathOnce) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://premium.example", "https://premium.example/License.ashx?"},
      {"https://premium.example/", "https://premium.example/License.ashx?"},
      {"https://premium.example/api", "https://premium.example/api/License.ashx?"},
      {"https://premium.example/api/?old=1#frag", "https://premium.example/api/License.ashx?"},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x/License.ashx?"},
  };
  for (const auto& [base, prefix] : cases) {
    const auto request = std::get<core::HttpRequest>(makePremiumProxiesRequest("K", base, true));
    EXPECT_EQ(request.url, prefix + "MethodName=GPP&Key=K&RequestFrom=Mac") << base;
  }
  // Only letters, digits and "-._~" stay as they are. A space becomes %20, not '+', and a newline
  // becomes %0A.
  EXPECT_EQ(percentEncodeQueryComponent("AZaz09-._~ +&=/\n"), "AZaz09-._~%20%2B%26%3D%2F%0A");
}

}  // namespace
}  // namespace tamberlyne::proxy
