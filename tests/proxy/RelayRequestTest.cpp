// What the relay accepts from a browser session, what it refuses, and what it writes to the pool proxy and back.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "proxy/LoopbackPeer.h"
#include "proxy/RelayRequest.h"

namespace tamberlyne::proxy {
namespace {

AuthProxy pool() { return {core::Uuid::random(), "pool.example", 3128, "user", "p@ss:word"}; }

// base64("user:p@ss:word")
constexpr const char* kCredentials = "Proxy-Authorization: Basic dXNlcjpwQHNzOndvcmQ=\r\n";

TEST(RelayRequestTest, BasicCredentialsEncodeUserAndPassword) {
  EXPECT_EQ(basicCredentials(pool()), "Basic dXNlcjpwQHNzOndvcmQ=");
  EXPECT_EQ(basicCredentials({core::Uuid::random(), "h", 1, "", ""}), "Basic Og==");
}

TEST(RelayRequestTest, AcceptedRequestsGoOnWithOnlyTheRelaysCredentials) {
  struct Case {
    std::string name;
    std::string head;
    RelayRequest::Kind kind;
    std::string target;
    std::string upstreamHead;
  };
  const Case cases[] = {
      {"tunnel, target as written (a name is not resolved)",
       "CONNECT no-such-host.invalid:443 HTTP/1.1\r\nHost: no-such-host.invalid:443\r\n"
       "Proxy-Connection: keep-alive\r\n\r\n",
       RelayRequest::Kind::tunnel, "no-such-host.invalid:443",
       std::string("CONNECT no-such-host.invalid:443 HTTP/1.1\r\nHost: no-such-host.invalid:443\r\n") + kCredentials +
           "\r\n"},
      {"tunnel to an IPv6 literal", "CONNECT [::1]:8443 HTTP/1.1\r\n\r\n", RelayRequest::Kind::tunnel, "[::1]:8443",
       std::string("CONNECT [::1]:8443 HTTP/1.1\r\n") + kCredentials + "\r\n"},
      {"the client's own proxy credentials are dropped, every copy",
       "CONNECT a.test:443 HTTP/1.1\r\nproxy-authorization: Basic ZXZpbDpldmls\r\nUser-Agent: UA\r\n"
       "Proxy-Authorization: Basic b3RoZXI=\r\n\r\n",
       RelayRequest::Kind::tunnel, "a.test:443",
       std::string("CONNECT a.test:443 HTTP/1.1\r\nUser-Agent: UA\r\n") + kCredentials + "\r\n"},
      {"plain http in absolute form closes after its one request",
       "GET http://a.test/x?y=1 HTTP/1.1\r\nHost: a.test\r\nConnection: keep-alive\r\nKeep-Alive: 300\r\n"
       "Authorization: Basic c2l0ZQ==\r\n\r\n",
       RelayRequest::Kind::forward, "http://a.test/x?y=1",
       std::string("GET http://a.test/x?y=1 HTTP/1.1\r\nHost: a.test\r\nAuthorization: Basic c2l0ZQ==\r\n") +
           kCredentials + "Connection: close\r\n\r\n"},
      {"a WebSocket upgrade keeps its connection headers",
       "GET HTTP://a.test:81/ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n",
       RelayRequest::Kind::forward, "HTTP://a.test:81/ws",
       std::string("GET HTTP://a.test:81/ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n") +
           kCredentials + "\r\n"},
      {"a POST", "POST http://a.test/form HTTP/1.0\r\nContent-Length: 3\r\n\r\n", RelayRequest::Kind::forward,
       "http://a.test/form",
       std::string("POST http://a.test/form HTTP/1.0\r\nContent-Length: 3\r\n") + kCredentials +
           "Connection: close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepared = prepareRelayRequest(c.head, pool());
    ASSERT_TRUE(std::holds_alternative<RelayRequest>(prepared));
    const auto& request = std::get<RelayRequest>(prepared);
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.upstreamHead, c.upstreamHead);
    EXPECT_EQ(request.tunnelledHead, "");
  }
}

TEST(RelayRequestTest, APlainWebSocketHandshakeGoesThroughATunnelToItsHost) {
  struct Case {
    std::string target;
    std::string authority;
    std::string pathAndQuery;
  };
  const Case cases[] = {
      {"ws://a.test/socket?x=1", "a.test:80", "/socket?x=1"},
      {"WS://a.test:8080", "a.test:8080", "/"},
      {"ws://[::1]?q", "[::1]:80", "/?q"},
      {"ws://[::1]:81/s", "[::1]:81", "/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto prepared =
        prepareRelayRequest("GET " + c.target + " HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Proxy-Authorization: Basic ZXZpbA==\r\n\r\n",
                            pool());
    ASSERT_TRUE(std::holds_alternative<RelayRequest>(prepared));
    const auto& request = std::get<RelayRequest>(prepared);
    EXPECT_EQ(request.kind, RelayRequest::Kind::webSocket);
    EXPECT_EQ(request.upstreamHead,
              "CONNECT " + c.authority + " HTTP/1.1\r\nHost: " + c.authority + "\r\n" + kCredentials + "\r\n");
    EXPECT_EQ(request.tunnelledHead,
              "GET " + c.pathAndQuery + " HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
  }
  for (const std::string target : {"ws://", "ws:///s", "ws://a.test/s#f", "ws://a b/", "ws://a.test:0/"})
    EXPECT_TRUE(std::holds_alternative<RelayRefusal>(prepareRelayRequest("GET " + target + " HTTP/1.1\r\n\r\n", pool())))
        << target;
}

TEST(RelayRequestTest, AnythingButAProxyClientsRequestIsRefused) {
  static const char kNulInValue[] = "CONNECT a.test:443 HTTP/1.1\r\nX: a\0b\r\n\r\n";
  const std::string refused[] = {
      "GET /index.html HTTP/1.1\r\nHost: a.test\r\n\r\n",             // meant for a web server
      "GET https://a.test/ HTTP/1.1\r\n\r\n",                         // https goes through a tunnel
      "GET ftp://a.test/ HTTP/1.1\r\n\r\n",
      "GET http:// HTTP/1.1\r\n\r\n",
      "GET http:///path HTTP/1.1\r\n\r\n",
      "CONNECT a.test HTTP/1.1\r\n\r\n",                              // no port
      "CONNECT a.test:0 HTTP/1.1\r\n\r\n",
      "CONNECT a.test:65536 HTTP/1.1\r\n\r\n",
      "CONNECT a.test:443/x HTTP/1.1\r\n\r\n",
      "CONNECT user@a.test:443 HTTP/1.1\r\n\r\n",
      "CONNECT [::1:443 HTTP/1.1\r\n\r\n",
      "CONNECT a.test:443 HTTP/2\r\n\r\n",
      "CONNECT  a.test:443 HTTP/1.1\r\n\r\n",                         // two spaces
      "CONNECT a.test:443 HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n",     // obsolete line folding
      "CONNECT a.test:443 HTTP/1.1\r\nX-Evil: a\rb\r\n\r\n",           // a bare CR
      "CONNECT a.test:443 HTTP/1.1\nHost: a\r\n\r\n",                  // a bare LF
      "CONNECT a.test:443 HTTP/1.1\r\nBad Name: v\r\n\r\n",
      "CONNECT a.test:443 HTTP/1.1\r\nNo colon\r\n\r\n",
      "CONNECT a.test:443 HTTP/1.1\r\n",                              // no blank line
      "\r\n\r\n",
      "G\x01T http://a.test/ HTTP/1.1\r\n\r\n",
      std::string(kNulInValue, sizeof kNulInValue - 1),
      // plain http without a valid host
      "GET http://user@a.test/ HTTP/1.1\r\n\r\n",
      "GET http://:80/ HTTP/1.1\r\n\r\n",
      "GET http://a b/ HTTP/1.1\r\n\r\n",
      "GET http://a.test:/ HTTP/1.1\r\n\r\n",
      "GET http://a.test:99999/ HTTP/1.1\r\n\r\n",
      "GET http://[::1/ HTTP/1.1\r\n\r\n",
      // a body whose end is ambiguous
      "POST http://a.test/ HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nContent-Length: 3, 4\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nContent-Length: +3\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
      "POST http://a.test/ HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n",
      "POST http://a.test/ HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n",
      "CONNECT a.test:443 HTTP/1.1\r\nContent-Length: 5\r\n\r\n",  // a tunnel's bytes are no body
  };
  for (const auto& head : refused) {
    SCOPED_TRACE(head);
    const auto prepared = prepareRelayRequest(head, pool());
    ASSERT_TRUE(std::holds_alternative<RelayRefusal>(prepared));
    EXPECT_EQ(std::get<RelayRefusal>(prepared).status, 400);
  }
}

// A proxy that answers a TRACE itself echoes the request, the relay's credentials in it: the relay refuses it, in
// whatever form it comes.
TEST(RelayRequestTest, TraceAndTrackAreRefusedAsMethodsNotAllowed) {
  const std::string refused[] = {
      "TRACE http://a.test/ HTTP/1.1\r\nMax-Forwards: 0\r\n\r\n",
      "TRACE http://a.test/ HTTP/1.0\r\n\r\n",
      "TRACK http://a.test/ HTTP/1.1\r\n\r\n",
      "trace http://a.test/ HTTP/1.1\r\n\r\n",
      "TRACE ws://a.test/ HTTP/1.1\r\nUpgrade: websocket\r\n\r\n",
      "TRACE * HTTP/1.1\r\nMax-Forwards: 0\r\n\r\n",
  };
  for (const auto& head : refused) {
    SCOPED_TRACE(head);
    const auto prepared = prepareRelayRequest(head, pool());
    ASSERT_TRUE(std::holds_alternative<RelayRefusal>(prepared));
    EXPECT_EQ(std::get<RelayRefusal>(prepared).status, 405);
    EXPECT_EQ(std::get<RelayRefusal>(prepared).error, "http_request_denied");
  }
  EXPECT_EQ(relayAnswer(405, "http_request_denied").rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u);
  // Methods that only start alike go on.
  EXPECT_TRUE(std::holds_alternative<RelayRequest>(prepareRelayRequest("TRACES http://a.test/ HTTP/1.1\r\n\r\n", pool())));
}

TEST(RelayRequestTest, ARequestsBodyIsFramedByItsHead) {
  struct Case {
    std::string name;
    std::string head;
    BodyFraming body;
    bool upgrade;
    bool headMethod;
  };
  const Case cases[] = {
      {"no body", "GET http://a.test/ HTTP/1.1\r\n\r\n", {}, false, false},
      {"a length", "POST http://a.test/ HTTP/1.1\r\nContent-Length: 12\r\n\r\n",
       {BodyFraming::Kind::length, 12}, false, false},
      {"the same length twice", "POST http://a.test/ HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\n",
       {BodyFraming::Kind::length, 5}, false, false},
      {"a zero length", "POST http://a.test/ HTTP/1.1\r\nContent-Length: 0\r\n\r\n", {}, false, false},
      {"chunks", "POST http://a.test/ HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n",
       {BodyFraming::Kind::chunked, 0}, false, false},
      {"an upgrade", "GET http://a.test/ HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", {}, true,
       false},
      {"a HEAD", "HEAD http://a.test/ HTTP/1.1\r\n\r\n", {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepared = prepareRelayRequest(c.head, pool());
    ASSERT_TRUE(std::holds_alternative<RelayRequest>(prepared));
    const auto& request = std::get<RelayRequest>(prepared);
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.upgrade, c.upgrade);
    EXPECT_EQ(request.headMethod, c.headMethod);
  }
}

// A body read in pieces of any size ends at the same byte as when read at once, and nothing after it is taken.
TEST(RelayRequestTest, ABodyReaderTakesExactlyTheBody) {
  struct Case {
    std::string name;
    BodyFraming framing;
    std::string bytes;
    std::size_t bodyBytes;  // how many of `bytes` are the body
    bool done;
    bool failed;
  };
  const BodyFraming chunked{BodyFraming::Kind::chunked, 0};
  const Case cases[] = {
      {"none", {}, "GET / HTTP/1.1\r\n\r\n", 0, true, false},
      {"a length", {BodyFraming::Kind::length, 5}, "helloGET http://b/ HTTP/1.1\r\n\r\n", 5, true, false},
      {"a length not all there", {BodyFraming::Kind::length, 10}, "hello", 5, false, false},
      {"until the connection closes", {BodyFraming::Kind::untilClose, 0}, "anything at all", 15, false, false},
      {"chunks", chunked, "5\r\nhello\r\n1;ext=\"x\"\r\n!\r\n0\r\n\r\nGET http://b/ HTTP/1.1\r\n\r\n", 29, true,
       false},
      {"chunks with trailers", chunked, "A\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\nmore", 30, true, false},
      {"chunks not all there", chunked, "5\r\nhel", 6, false, false},
      {"a chunk size that is no number", chunked, "z\r\n", 0, false, true},
      {"a chunk without its line end", chunked, "1\r\nab\r\n", 4, false, true},
      {"a bare LF after the size", chunked, "1\nabc", 1, false, true},
      {"a chunk size beyond 60 bits", chunked, "1000000000000000\r\n", 15, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyReader atOnce(c.framing);
    EXPECT_EQ(atOnce.take(c.bytes), c.bodyBytes);
    EXPECT_EQ(atOnce.done(), c.done);
    EXPECT_EQ(atOnce.failed(), c.failed);
    BodyReader byteByByte(c.framing);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < c.bytes.size() && !byteByByte.done() && !byteByByte.failed(); ++i)
      taken += byteByByte.take(std::string_view(c.bytes).substr(i, 1));
    EXPECT_EQ(taken, c.bodyBytes);
    EXPECT_EQ(byteByByte.done(), c.done);
    EXPECT_EQ(byteByByte.failed(), c.failed);
  }
}

TEST(RelayRequestTest, AnAnswerHeadIsReadStrictly) {
  struct Good {
    std::string head;
    bool headMethod;
    int status;
    BodyFraming body;
  };
  const Good good[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", false, 200, {BodyFraming::Kind::length, 2}},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false, 200, {BodyFraming::Kind::chunked, 0}},
      {"HTTP/1.0 200 OK\r\n\r\n", false, 200, {BodyFraming::Kind::untilClose, 0}},
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", true, 200, {}},
      {"HTTP/1.1 100 Continue\r\n\r\n", false, 100, {}},
      {"HTTP/1.1 204 No Content\r\n\r\n", false, 204, {}},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", false, 304, {}},
      {"HTTP/1.1 404\r\nX: caf\xc3\xa9\r\n\r\n", false, 404, {BodyFraming::Kind::untilClose, 0}},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.head);
    const auto parsed = parseAnswerHead(c.head, c.headMethod);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->status, c.status);
    EXPECT_EQ(parsed->body, c.body);
  }
  static const char kNulInValue[] = "HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n";
  static const char kNulInReason[] = "HTTP/1.1 200 O\0K\r\n\r\n";
  const std::string malformed[] = {
      "HTTP/1.1 200 OK\r\nX: a\rb\r\n\r\n",                      // a bare CR
      "HTTP/1.1 200 OK\r\nX: a\nb\r\n\r\n",                      // a bare LF
      "HTTP/1.1 200 OK\nX: a\r\n\r\n",
      std::string(kNulInValue, sizeof kNulInValue - 1),
      std::string(kNulInReason, sizeof kNulInReason - 1),
      "HTTP/1.1 200 OK\r\nX: a\x01\r\n\r\n",
      "HTTP/1.1 200 OK\r\nX: a\r\n folded\r\n\r\n",
      "HTTP/1.1 200 OK\r\nNo colon\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n",
      "HTTP/1.1 20 OK\r\n\r\n",
      "HTTP/1.1 600 Odd\r\n\r\n",
      "HTTP/1.1 200 OK\r\n",
      "ICY 200 OK\r\n\r\n",
  };
  for (const auto& head : malformed) EXPECT_EQ(parseAnswerHead(head, false), std::nullopt) << head;
}

TEST(RelayRequestTest, TheRelaysOwnAnswerNamesItAndHasNoBody) {
  EXPECT_EQ(relayAnswer(502, "connection_refused"),
            "HTTP/1.1 502 Bad Gateway\r\nProxy-Status: tamberlyne-relay; error=connection_refused\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(responseStatus(relayAnswer(407, "http_request_denied")), 407);
}

TEST(RelayRequestTest, ResponseStatusReadsOnlyAWellFormedStatusLine) {
  EXPECT_EQ(responseStatus("HTTP/1.0 200 Connection established\r\n\r\n"), 200);
  EXPECT_EQ(responseStatus("HTTP/1.1 407\r\n\r\n"), 407);
  EXPECT_EQ(responseStatus("HTTP/1.1 2000 OK\r\n\r\n"), std::nullopt);
  EXPECT_EQ(responseStatus("HTTP/2 200 OK\r\n\r\n"), std::nullopt);
  EXPECT_EQ(responseStatus("SSH-2.0-OpenSSH\r\n\r\n"), std::nullopt);
  EXPECT_EQ(responseStatus("HTTP/1.1 abc OK\r\n\r\n"), std::nullopt);
}

TEST(RelayRequestTest, ForwardedResponsesLoseProxyHeadersAndCloseTheirConnection) {
  struct Case {
    std::string head;
    std::string expected;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\n"
       "Proxy-Authenticate: Basic realm=x\r\nproxy-status: other\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n"},
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=site\r\n\r\n",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=site\r\nConnection: close\r\n\r\n"},
      {"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n",
       "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n"},
      // an interim answer: the final one follows on the same connection, and it carries no challenge either
      {"HTTP/1.1 100 Continue\r\nProxy-Authenticate: Basic realm=x\r\n\r\n", "HTTP/1.1 100 Continue\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(forwardedResponseHead(c.head), c.expected) << c.head;
}

TEST(RelayRequestTest, OnlyTheProxysOwnAnswerCountsAsRefusedCredentials) {
  EXPECT_TRUE(isCredentialRefusal(RelayRequest::Kind::tunnel, 407));
  EXPECT_TRUE(isCredentialRefusal(RelayRequest::Kind::tunnel, 401));
  EXPECT_TRUE(isCredentialRefusal(RelayRequest::Kind::forward, 407));
  EXPECT_FALSE(isCredentialRefusal(RelayRequest::Kind::forward, 401));  // may be the site's own challenge
  EXPECT_TRUE(isCredentialRefusal(RelayRequest::Kind::webSocket, 401));  // the answer to its tunnel
  EXPECT_FALSE(isCredentialRefusal(RelayRequest::Kind::tunnel, 403));
}

TEST(LoopbackPeerTest, FindsTheOwnerOfTheClientsSocketRow) {
  EXPECT_EQ(procNetTcpKey(htonl(0x7f000001), 8080), "0100007F:1F90");
  EXPECT_EQ(procNetTcp6MappedKey(htonl(0x7f000001), 8080), "0000000000000000FFFF00000100007F:1F90");
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 11 1\n"
      "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000     0        0 12 1\n"
      "   2: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000 65534        0 13 1\n";
  // The client (port 50000) connected to us (8080): its row is local 50000, remote 8080.
  EXPECT_EQ(socketOwnerIn(table, "0100007F:C350", "0100007F:1F90"), 65534u);
  EXPECT_EQ(socketOwnerIn(table, "0100007f:c350", "0100007f:1f90"), 65534u);
  EXPECT_EQ(socketOwnerIn(table, "0100007F:1F90", "0100007F:C350"), 0u);  // our own row
  EXPECT_EQ(socketOwnerIn(table, "0100007F:C351", "0100007F:1F90"), std::nullopt);
  EXPECT_EQ(socketOwnerIn("garbage\n", "0100007F:C350", "0100007F:1F90"), std::nullopt);
}

// A client that closed at once leaves its socket listed as root's, without an inode: whoever opened it, its owner
// is unknown, and only an established socket with an inode names one.
TEST(LoopbackPeerTest, ASocketWithoutAnOwnerIsNobodysEvenWhenListedAsRoots) {
  const std::string header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  struct Case {
    const char* name;
    const char* state;
    const char* uid;
    const char* inode;
    std::optional<uid_t> owner;
  };
  const Case cases[] = {
      {"established", "01", "1000", "4242", 1000u},
      {"established as root", "01", "0", "4242", 0u},
      {"established without an inode", "01", "0", "0", std::nullopt},
      {"FIN_WAIT1", "04", "0", "4242", std::nullopt},
      {"FIN_WAIT2, orphaned", "05", "0", "0", std::nullopt},
      {"TIME_WAIT", "06", "0", "0", std::nullopt},
      {"CLOSE", "07", "0", "4242", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string table = header + "   0: 0100007F:C350 0100007F:1F90 " + c.state +
                              " 00000000:00000000 00:00000000 00000000 " + c.uid + " 0 " + c.inode + " 1\n";
    EXPECT_EQ(socketOwnerIn(table, "0100007F:C350", "0100007F:1F90"), c.owner);
  }
}

}  // namespace
}  // namespace tamberlyne::proxy
