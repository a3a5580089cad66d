#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "TestSupport.h"
#include "core/HttpTransport.h"

namespace tamberlyne::core {
namespace {

// A real HTTP(S) server on 127.0.0.1 with a port of its own, stopped with the object. Handlers that hang wait
// until the server is stopped.
class LoopbackServer {
 public:
  // Plain HTTP by default. The TLS fixture passes an `httplib::SSLServer` instead.
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : server_(std::move(server)) {}
  // `stop` joins the listening thread. Destroying a still-joinable `std::thread` would call
  // `std::terminate`.
  ~LoopbackServer() { stop(); }

  httplib::Server& routes() { return *server_; }
  void start() {
    // The chosen port is stored before listening starts, so `url()` is right as soon as `start`
    // returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Listening before the test goes on: a stop() that came first would find nothing to stop.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
    server_->stop();
    // The thread is only joinable if `start` ran.
    if (thread_.joinable()) thread_.join();
  }
  void hang() {
    std::unique_lock lock(mutex_);
    // The count and `released_` share one condition variable, so the notify wakes
    // `waitUntilARequestHangs` while this handler waits for its own release.
    ++hanging_;
    released_cv_.notify_all();
    released_cv_.wait(lock, [this] { return released_; });
  }
  // Waits until a request is held in `hang` (the bound only guards against a request that never comes).
  bool waitUntilARequestHangs() {
    std::unique_lock lock(mutex_);
    return released_cv_.wait_for(lock, std::chrono::seconds(20), [this] { return hanging_ > 0; });
  }
  std::string url(const std::string& scheme, const std::string& host, const std::string& path) const {
    return scheme + "://" + host + ":" + std::to_string(port_) + path;
  }
  std::string http(const std::string& path) const { return url("http", "127.0.0.1", path); }

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  int hanging_ = 0;
};

// Names are matched exactly, so tests pass lower-case names, which the transport is expected to
// produce.
std::optional<std::string> header(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

HttpRequest loopbackRequest(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  // The server speaks plain HTTP on 127.0.0.1. Without this flag the transport refuses with
  // `insecureScheme`.
  request.allowLoopbackHttp = true;
  return request;
}

class HttpTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& routes = server.routes();
    routes.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_header("X-Reply", "yes");
      // These two headers echo back what the transport sent. `ignoreCache` is expected to add
      // `Cache-Control: no-cache`.
      res.set_header("X-Echo", req.get_header_value("X-Sent"));
      res.set_header("X-Cache", req.get_header_value("Cache-Control"));
      res.set_content("hello body", "text/plain");
    });
    routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + ":" + req.body, "text/plain");
    });
    routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    routes.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      server.hang();
      res.set_content("late", "text/plain");
    });
    // Declares a `Content-Length` of 2000 bytes.
    routes.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(2000, 'b'), "text/plain");
    });
    // Sends 4 × 500 = 2000 bytes with no declared length, so the limit must also be enforced while
    // the body is read.
    routes.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(500, 'c');
        for (int i = 0; i < 4; ++i) sink.write(chunk.data(), chunk.size());
        sink.done();
        return true;
      });
    });
    // A redirect from loopback HTTP to loopback HTTP must still be refused: redirects may only go
    // to HTTPS.
    routes.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.http("/hello"));
    });
    server.start();
  }

  // Declared before `server`, so the server is destroyed first and releases any hung handler while
  // the transport still exists.
  CurlHttpTransport transport;
  LoopbackServer server;
};

TEST_F(HttpTransportTest, ReturnsStatusBodyAndLowerCaseHeaders) {
  auto request = loopbackRequest(server.http("/hello"));
  request.headers = {{"X-Sent", "sent value"}};
  request.ignoreCache = true;
  const auto result = transport.perform(request);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(result.response->status, 201);
  EXPECT_EQ(result.response->body, "hello body");
  EXPECT_EQ(header(*result.response, "x-reply"), "yes");
  EXPECT_EQ(header(*result.response, "x-echo"), "sent value");
  EXPECT_EQ(header(*result.response, "x-cache"), "no-cache");
  // Without a redirect, the effective URL is the requested one.
  EXPECT_EQ(result.response->effectiveURL, server.http("/hello"));
}

TEST_F(HttpTransportTest, SendsTheMethodAndBodyAndReportsErrorStatusesAsResponses) {
  auto post = loopbackRequest(server.http("/echo"));
  post.method = "POST";
  post.body = R"({"a":1})";
  const auto posted = transport.perform(post);
  ASSERT_TRUE(posted.ok());
  EXPECT_EQ(posted.response->body, R"(POST:{"a":1})");

  const auto missing = transport.perform(loopbackRequest(server.http("/missing")));
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.response->status, 404);
}

struct FailureCase {
  const char* name;
  std::string path;
  std::chrono::milliseconds timeout;
  std::size_t maxBodyBytes;
  HttpErrorKind kind;
};

TEST_F(HttpTransportTest, EnforcesTimeOutBodyLimitAndHttpsOnlyRedirects) {
  const FailureCase cases[] = {
      {"server that hangs", "/hang", std::chrono::milliseconds(300), 1024, HttpErrorKind::timedOut},
      {"declared body over the limit", "/big", std::chrono::seconds(10), 1000, HttpErrorKind::bodyTooLarge},
      {"chunked body over the limit", "/big-chunked", std::chrono::seconds(10), 1000, HttpErrorKind::bodyTooLarge},
      {"redirect to plain http", "/to-http", std::chrono::seconds(10), 1024, HttpErrorKind::insecureScheme},
  };
  for (const auto& c : cases) {
    auto request = loopbackRequest(server.http(c.path));
    request.timeout = c.timeout;
    request.maxBodyBytes = c.maxBodyBytes;
    const auto result = transport.perform(request);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error->kind, c.kind) << c.name << ": " << result.error->message;
  }
  // Exactly at the limit is fine.
  auto atLimit = loopbackRequest(server.http("/big"));
  atLimit.maxBodyBytes = 2000;
  // A body of 2000 bytes with a limit of 2000 succeeds, so the limit is inclusive.
  EXPECT_TRUE(transport.perform(atLimit).ok());
}

TEST(HttpTransport, RefusesPlainHttpExceptToLoopbackWhenAllowed) {
  // The cases cover a non-loopback host even with the flag set, a host name that merely starts
  // with `127.`, a literal loopback address without the flag, a non-HTTP scheme, and an unparsable
  // string.
  const std::pair<HttpRequest, HttpErrorKind> cases[] = {
      {{.url = "http://example.com/", .allowLoopbackHttp = true}, HttpErrorKind::insecureScheme},
      {{.url = "http://127.attacker.example/", .allowLoopbackHttp = true}, HttpErrorKind::insecureScheme},
      {{.url = "http://127.0.0.1:9/?key=secret-value"}, HttpErrorKind::insecureScheme},
      {{.url = "ftp://127.0.0.1/file", .allowLoopbackHttp = true}, HttpErrorKind::insecureScheme},
      {{.url = "not a url"}, HttpErrorKind::invalidURL},
  };
  CurlHttpTransport transport;
  for (const auto& [request, kind] : cases) {
    const auto result = transport.perform(request);
    ASSERT_FALSE(result.ok()) << request.url;
    EXPECT_EQ(result.error->kind, kind) << request.url;
    // The error message must not repeat the URL's query value.
    EXPECT_EQ(result.error->message.find("secret-value"), std::string::npos);
  }
}

TEST(HttpTransport, KnowsLoopbackHostsOnlyByLiteralAddress) {
  // Any 127.x.x.x address or `[::1]` counts as loopback; names such as `localhost` never do, and
  // an empty host is not loopback.
  const std::pair<const char*, bool> cases[] = {
      {"localhost", false}, {"127.0.0.1", true}, {"127.255.0.9", true}, {"[::1]", true},
      {"127.example.com", false}, {"128.0.0.1", false}, {"localhost.example", false}, {"10.0.0.1", false},
      {"", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(isLoopbackHost(host), loopback) << host;
  // The scheme and host are lower-cased, and the port and path are dropped.
  EXPECT_EQ(parseUrlParts("HTTPS://Example.COM:8443/x"), (UrlParts{"https", "example.com"}));
}

// A certificate for 127.0.0.1 made for this run with the openssl tool.
class HttpsTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key.string() + "' -out '" + cert.string() + "' 2>/dev/null";
    // If `openssl` is missing or fails, the assertion stops the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    server = std::make_unique<LoopbackServer>(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
    server->routes().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("over tls", "text/plain");
    });
    server->routes().Get("/to-secure", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server->url("https", "127.0.0.1", "/secure"));
    });
    server->start();
  }

  testing::TempDir dir;
  // Declared after `dir`, so `dir` is already built when these paths are formed from it.
  std::filesystem::path cert = dir.path() / "cert.pem";
  std::filesystem::path key = dir.path() / "key.pem";
  // Held by pointer because the server can only be built once the certificate files exist.
  std::unique_ptr<LoopbackServer> server;
  CurlHttpTransport transport;
};

TEST_F(HttpsTransportTest, VerifiesTheCertificateAndTheHostName) {
  struct Case {
    const char* name;
    std::string url;
    bool trustTestCertificate;
    std::optional<std::string> body;  // none: a TLS failure
  };
  // Without `caFile` the self-signed certificate has an unknown authority. `localhost` reaches the
  // same server, but that name is not in the certificate, so both of these fail with `tlsFailure`.
  const Case cases[] = {
      {"trusted certificate", server->url("https", "127.0.0.1", "/secure"), true, "over tls"},
      {"https redirect followed", server->url("https", "127.0.0.1", "/to-secure"), true, "over tls"},
      {"unknown authority", server->url("https", "127.0.0.1", "/secure"), false, std::nullopt},
      {"name not in the certificate", server->url("https", "localhost", "/secure"), true, std::nullopt},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.timeout = std::chrono::seconds(10);
    if (c.trustTestCertificate) request.caFile = cert.string();
    const auto result = transport.perform(request);
    if (c.body) {
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.error->message;
      EXPECT_EQ(result.response->body, *c.body) << c.name;
    } else {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error->kind, HttpErrorKind::tlsFailure) << c.name << ": " << result.error->message;
    }
  }
}

TEST_F(HttpTransportTest, AbortEndsATransferInFlightAndRefusesLaterOnes) {
  // This local transport shadows the fixture's. `abortAllTransfers` and `resumeTransfers` are
  // static, so they act on every transport.
  CurlHttpTransport transport;
  auto request = loopbackRequest(server.http("/hang"));
  request.timeout = std::chrono::seconds(60);
  // Run on another thread because `perform` blocks until the held request ends.
  auto pending = std::async(std::launch::async, [&] { return transport.perform(request); });
  // Aborted once the server holds it: the result must not wait for the 60 s time-out.
  ASSERT_TRUE(server.waitUntilARequestHangs());
  CurlHttpTransport::abortAllTransfers();
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto result = pending.get();
  const auto later = transport.perform(loopbackRequest(server.http("/hello")));
  // Resumed before any assertion, so a failing `ASSERT` cannot leave transfers refused for later
  // tests.
  CurlHttpTransport::resumeTransfers();

  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->kind, HttpErrorKind::cancelled);
  ASSERT_TRUE(later.error);
  EXPECT_EQ(later.error->kind, HttpErrorKind::cancelled);
  EXPECT_TRUE(transport.perform(loopbackRequest(server.http("/hello"))).ok());
}

}  // namespace
}  // namespace tamberlyne::core
