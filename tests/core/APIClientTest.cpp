/*
 * Checks the service client against a scripted fake transport and the fixture's capturing log and
 * crash reporter. It covers how validate maps each HTTP status to an error, a written line and a
 * non-fatal report, and how send passes replies and transport failures through with a breadcrumb.
 * It also covers how the request and response dumps hide secrets. The fake transport answers
 * requests from its queue in order, so each test enqueues, in order, the results its send calls
 * consume.
 */
#include <gtest/gtest.h>

#include "APIClientFakeTransport.h"
#include "TestSupport.h"
#include "core/APIClient.h"

namespace tamberlyne::core {
namespace {

using testing::FakeHttpTransport;

class APIClientTest : public testing::TelemetryFixture {
 protected:
  FakeHttpTransport transport;
  // The transport member is declared first, so it is constructed before the client is built on it.
  APIClient client{transport};

  // reply always fills the response, so this dereference never meets an empty optional.
  HttpResponse response(long status, std::string body = "") { return *FakeHttpTransport::reply(status, body).response; }
};

TEST_F(APIClientTest, StatusesAreClassifiedWithTheirLineAndReport) {
  struct Case {
    long status;
    std::optional<APIError> error;
    std::string line;  // the written (error-level) line, empty when none is written
    bool nonFatal;
  };
  // Traced ranges: 200–299 pass and write nothing; 401–499 give unauthorized at warning level, so
  // nothing is written or reported. 500–599 give serverError. Anything else, such as 199, 300, 400
  // or 600, gives invalidResponse, and status 0 has its own text.
  const std::vector<Case> cases = {
      {200, {}, "", false},
      {204, {}, "", false},
      {299, {}, "", false},
      {199, APIError::invalidResponse, "APIClient unexpected status - HTTP 199", true},
      {300, APIError::invalidResponse, "APIClient unexpected status - HTTP 300", true},
      {302, APIError::invalidResponse, "APIClient unexpected status - HTTP 302", true},
      {400, APIError::invalidResponse, "APIClient unexpected status - HTTP 400", true},
      {401, APIError::unauthorized, "", false},  // a warning, which is not written
      {403, APIError::unauthorized, "", false},
      {404, APIError::unauthorized, "", false},
      {499, APIError::unauthorized, "", false},
      {500, APIError::serverError, "APIClient server error - HTTP 500", true},
      {503, APIError::serverError, "APIClient server error - HTTP 503", true},
      {599, APIError::serverError, "APIClient server error - HTTP 599", true},
      {600, APIError::invalidResponse, "APIClient unexpected status - HTTP 600", true},
      {0, APIError::invalidResponse, "APIClient invalid response - not an HTTPURLResponse", true},
  };
  for (const auto& c : cases) {
    // Cleared for each case so the size checks see only this status; otherwise the lines from 199
    // would still be counted when 300 is checked.
    logs.clear();
    crashReporter.nonFatals.clear();
    EXPECT_EQ(client.validate(response(c.status, "body")), c.error) << c.status;
    const auto lines = logs.lines();
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << c.status;
      EXPECT_TRUE(crashReporter.nonFatals.empty()) << c.status;
      continue;
    }
    // The client's own line comes first, then the crash reporter's.
    ASSERT_EQ(lines.size(), 2u) << c.status;
    // Matched with find, so the check holds whatever else the written line carries around the
    // message.
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Non-fatal recorded: " + description(*c.error)), std::string::npos) << lines[1];
    ASSERT_EQ(crashReporter.nonFatals.size(), 1u) << c.status;
    EXPECT_EQ(crashReporter.nonFatals[0].localizedDescription, description(*c.error));
  }
}

TEST_F(APIClientTest, ErrorsDescribeThemselves) {
  EXPECT_EQ(description(APIError::invalidURL), "Invalid request URL.");
  EXPECT_EQ(description(APIError::unauthorized), "Authentication failed.");
  EXPECT_EQ(description(APIError::serverError), "Server error. Try again later.");
  EXPECT_EQ(description(APIError::invalidResponse), "Unexpected server response.");
  EXPECT_EQ(description(ServiceFailure{HttpError{HttpErrorKind::timedOut, "The request timed out."}}),
            "The request timed out.");
}

// Each send consumes the next queued failure and returns its kind unchanged. The breadcrumb keeps
// only the lower-cased host, dropping the scheme, path and Key query, while an empty URL gives
// unknown-host. Neither failure leaves a non-fatal report or a written line.
TEST_F(APIClientTest, TransportFailurePassesThroughWithABreadcrumbNamingOnlyTheHost) {
  transport.enqueue(FakeHttpTransport::failure(HttpErrorKind::cannotConnect, "Could not connect to the server."));
  transport.enqueue(FakeHttpTransport::failure(HttpErrorKind::invalidURL, "The address is not a valid URL."));
  HttpRequest request;
  request.url = "https://Service.Example/License.ashx?Key=secret";
  auto result = client.send(request);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->kind, HttpErrorKind::cannotConnect);
  request.url = "";
  result = client.send(request);
  EXPECT_EQ(result.error->kind, HttpErrorKind::invalidURL);
  EXPECT_EQ(crashReporter.breadcrumbs, (std::vector<std::string>{"api_transport_failure: service.example",
                                                                  "api_transport_failure: unknown-host"}));
  EXPECT_TRUE(crashReporter.nonFatals.empty());
  EXPECT_TRUE(logs.lines().empty());  // warnings are not written
}

// send does not classify statuses, so a 503 reply is still ok(). Because the transport answered,
// no breadcrumb is left.
TEST_F(APIClientTest, SendGivesTheReplyWhateverItsStatus) {
  transport.enqueue(FakeHttpTransport::reply(503, "down"));
  const auto result = client.send(HttpRequest{});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.response->status, 503);
  EXPECT_TRUE(crashReporter.breadcrumbs.empty());
}

// Traced from the cases: the name matches Key in any letter case, or written with a percent
// escape, and its whole value up to the next & or # is replaced however it is encoded. Each repeat
// is masked, and a bare Key gains =<redacted>. Names that only contain key, like Keys or monkey,
// are left alone.
TEST(APIClientDump, RequestDumpMasksTheKeyWhateverItsCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://s.example/License.ashx?MethodName=GPP&Key=SECRET&RequestFrom=Mac",
       "https://s.example/License.ashx?MethodName=GPP&Key=<redacted>&RequestFrom=Mac"},
      {"https://s.example/a?Key=%20a%2Bb%26c%3Dd&x=1", "https://s.example/a?Key=<redacted>&x=1"},
      {"https://s.example/a?key=SECRET", "https://s.example/a?key=<redacted>"},
      {"https://s.example/a?K%65y=SECRET#frag", "https://s.example/a?K%65y=<redacted>#frag"},
      {"https://s.example/a?Key=ONE&Key=TWO", "https://s.example/a?Key=<redacted>&Key=<redacted>"},
      {"https://s.example/a?Key", "https://s.example/a?Key=<redacted>"},
      {"https://s.example/a?Keys=kept&monkey=kept", "https://s.example/a?Keys=kept&monkey=kept"},
      {"https://s.example/a", "https://s.example/a"},
  };
  for (const auto& [url, masked] : cases) {
    HttpRequest request;
    request.url = url;
    const std::string dump = APIClient::requestDump(request);
    EXPECT_NE(dump.find("  URL     : " + masked), std::string::npos) << dump;
    // Checked over the whole dump, not just the URL line, so the secret cannot appear in any other
    // field either.
    EXPECT_EQ(dump.find("SECRET"), std::string::npos) << dump;
  }
}

// The dump opens with a rule of 49 heavy box characters. A request with only a URL shows GET, an
// empty method prints ?, and an empty URL prints unknown. The Authorization value is replaced, and
// a body that is not valid UTF-8 text drops the Body line.
TEST(APIClientDump, RequestDumpLayout) {
  std::string rule;
  for (int i = 0; i < 49; ++i) rule += "━";
  HttpRequest request;
  request.url = "https://s.example/x";
  EXPECT_EQ(APIClient::requestDump(request),
            rule + "\n◆ REQUEST\n  Method  : GET\n  URL     : https://s.example/x");
  request = HttpRequest{};
  request.method = "";
  request.url = "";
  request.headers = {{"Accept", "text/plain"}, {"Authorization", "Bearer SECRET"}};
  request.body = "a=1";
  EXPECT_EQ(APIClient::requestDump(request), rule + "\n◆ REQUEST\n  Method  : ?\n  URL     : unknown\n"
                                                    "  Headers : Accept: text/plain, Authorization: <redacted>\n"
                                                    "  Body    : a=1");
  request.body = "\xFF\xFE";
  EXPECT_EQ(APIClient::requestDump(request).find("Body"), std::string::npos);
}

// The response dump closes with the same rule, so a request and its response form one framed
// block. The body is never printed: an empty body reads <empty>, and any other gives its byte
// count, e.g. [{"password":"hunter2"}] is 24 bytes.
TEST(APIClientDump, ResponseDumpNeverShowsTheBody) {
  std::string rule;
  for (int i = 0; i < 49; ++i) rule += "━";
  EXPECT_EQ(APIClient::responseDump(200, ""), "◆ RESPONSE\n  Status  : 200\n  Body    : <empty>\n" + rule);
  const std::string dump = APIClient::responseDump(200, R"([{"password":"hunter2"}])");
  EXPECT_EQ(dump.find("hunter2"), std::string::npos);
  EXPECT_NE(dump.find("  Body    : <withheld, 24 bytes>"), std::string::npos) << dump;
}

}  // namespace
}  // namespace tamberlyne::core
