#pragma once
// Origin web servers on 127.0.0.1 (HTTP and HTTPS) that record who sent every request.
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tamberlyne::e2e {

struct OriginRequest {
  std::string scheme;  // "http" or "https"
  std::string path;
  std::string peerAddress;  // the TCP source address: a proxy's Bind address, or 127.0.0.1 when direct
  std::string cookie;       // the Cookie header as received
  std::string userAgent;
  std::string authorization;       // the Authorization header as received
  std::string proxyAuthorization;  // the Proxy-Authorization header as received: a proxy's credentials must never
                                   // get here
  bool operator==(const OriginRequest&) const = default;
};

// A self-signed certificate for 127.0.0.1 and the second origin's 127.0.0.7, made with the openssl command.
struct TestCertificate {
  std::filesystem::path certificateFile;
  std::filesystem::path keyFile;
  static TestCertificate generate(const std::filesystem::path& folder);
};

// Pages:
//   /set?v=X    sets cookie tab=X and localStorage tab=X; title "set X"
//   /echo       title "cookie=<Cookie header>;storage=<localStorage tab>"
//   /page       a page with an icon link (/icon.png) and an image (/sub.png); title "page"
//   /popup      a page with a link (id "open") to /opened in a new window; title "popup"
//   /flood      a page whose link (id "open") asks for 100 windows at once; title "flood"
//   /opened     title "opened"
//   /webrtc     title "webrtc=<typeof RTCPeerConnection>"
//   /loop       a redirect to itself
//   /slow       answers only after 10 s (or when the server stops)
//   /cut        sends a head that promises a body and closes the connection before the body
//   /stall      like /slow the first time since the last clear, at once afterwards; title "stall"
//   /auth       answers 401 with a Basic challenge of the site's own; title "auth required"
//   /ws         a page that opens a WebSocket to /socket on its own host (the handshake is recorded); title "ws"
//   /cross?host=H&port=P
//               a page that loads from the other origin H:P (same scheme) a crossorigin image, a web font, a module
//               script, a crossorigin classic script and a CORS fetch; title "cross img=1 font=1 ..." (0 for a
//               part that failed)
//   /x/...      the other origin's parts for /cross, each allowed to any origin
//   /dns        a page with dns-prefetch and preconnect hints, links and an image on hosts under .invalid; title "dns"
class OriginServer {
 public:
  explicit OriginServer(const TestCertificate& certificate, std::string host = "127.0.0.1");
  ~OriginServer();
  OriginServer(const OriginServer&) = delete;
  OriginServer& operator=(const OriginServer&) = delete;

  const std::string& host() const { return host_; }
  std::uint16_t httpPort() const { return httpPort_; }
  std::uint16_t httpsPort() const { return httpsPort_; }
  std::string httpUrl(const std::string& path) const;
  std::string httpsUrl(const std::string& path) const;

  std::vector<OriginRequest> requests() const;
  // Requests whose path starts with the prefix.
  std::vector<OriginRequest> requestsFor(const std::string& pathPrefix) const;
  void clear();

 private:
  void install(httplib::Server& server, const std::string& scheme);
  void record(OriginRequest request);

  std::string host_;
  std::string font_;
  mutable std::mutex mutex_;
  std::vector<OriginRequest> requests_;
  std::unique_ptr<httplib::Server> http_;
  std::unique_ptr<httplib::Server> https_;
  std::uint16_t httpPort_ = 0;
  std::uint16_t httpsPort_ = 0;
  std::thread httpThread_;
  std::thread httpsThread_;
  std::atomic<bool> stopping_{false};
};

}  // namespace tamberlyne::e2e
