/*
 * A loopback origin that serves one set of canned test pages over both HTTP and HTTPS, each server
 * on its own thread. A pre-routing hook logs every request before routing: scheme, path, peer
 * address, cookie, user agent and both auth headers. Tests use this log to see which path arrived
 * from which peer. TestCertificate::generate runs the openssl tool to make the key pair that the
 * HTTPS server loads. The constructor installs the routes, binds both servers to free ports and
 * waits briefly until both listen. requestsFor filters a copy of the log by path prefix, and clear
 * empties it between steps.
 */
#include "OriginServer.h"

#include <glib.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tamberlyne::e2e {
namespace {

// A 1x1 PNG, served as the page's icon and image.
const unsigned char kPixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
    0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Only [A-Za-z0-9] reach a page: the tests choose the values, but the page must not be scriptable by them.
std::string alnum(const std::string& text) {
  // Keeps letters, digits, '=', ';' and space and drops everything else. A Cookie header "tab=A"
  // passes unchanged, while a quote or '<' can never close the JS string or HTML it is pasted
  // into.
  std::string out;
  for (char c : text)
    if (g_ascii_isalnum(c) || c == '=' || c == ';' || c == ' ') out += c;
  return out;
}

// Every page declares utf-8, so titles compare byte for byte.
std::string html(const std::string& head, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body + "</body></html>";
}

}  // namespace

// Runs openssl synchronously. -nodes leaves the key unencrypted so the server can load it without
// a passphrase. The subjectAltName lists IP entries because the origin is reached by IP address
// rather than by name.
TestCertificate TestCertificate::generate(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  TestCertificate certificate{folder / "cert.pem", folder / "key.pem"};
  const std::string keyOut = certificate.keyFile.string();
  const std::string certOut = certificate.certificateFile.string();
  const gchar* argv[] = {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,IP:127.0.0.7", "-keyout", keyOut.c_str(),
                         "-out", certOut.c_str(), nullptr};
  gint status = 0;
  GError* error = nullptr;
  const gboolean spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                                 G_SPAWN_STDERR_TO_DEV_NULL),
                                        nullptr, nullptr, nullptr, nullptr, &status, &error);
  // Output goes to /dev/null, so a failed spawn or a nonzero exit only throws a generic error.
  if (!spawned || !g_spawn_check_wait_status(status, nullptr)) {
    if (error) g_error_free(error);
    throw std::runtime_error("openssl could not make the test certificate");
  }
  return certificate;
}

OriginServer::OriginServer(const TestCertificate& certificate, std::string host)
    : host_(std::move(host)),
      http_(std::make_unique<httplib::Server>()),
      https_(std::make_unique<httplib::SSLServer>(certificate.certificateFile.c_str(), certificate.keyFile.c_str())) {
  // The SSL server reports itself invalid when the certificate or key cannot be loaded.
  if (!https_->is_valid()) throw std::runtime_error("HTTPS origin could not load its certificate");
  install(*http_, "http");
  install(*https_, "https");
  // The font is read once for /x/font.ttf. If the file is absent, font_ stays empty and that route
  // serves an empty body.
  std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  font_.assign(std::istreambuf_iterator<char>(font), {});
  // A port of 0 means the bind failed, which is checked just below.
  httpPort_ = static_cast<std::uint16_t>(http_->bind_to_any_port(host_));
  httpsPort_ = static_cast<std::uint16_t>(https_->bind_to_any_port(host_));
  if (httpPort_ == 0 || httpsPort_ == 0) throw std::runtime_error("origin could not bind");
  // listen_after_bind blocks until stop(), so each server gets its own thread.
  httpThread_ = std::thread([this] { http_->listen_after_bind(); });
  httpsThread_ = std::thread([this] { https_->listen_after_bind(); });
  // Listening before the test goes on: a stop() that came first would find nothing to stop.
  for (int i = 0; i < 5000 && !(http_->is_running() && https_->is_running()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

OriginServer::~OriginServer() {
  // stopping_ is set first so that /slow and /stall leave their wait loops within 100 ms instead
  // of holding a server thread for up to 10 s. Only then can the joins return promptly.
  stopping_ = true;
  http_->stop();
  https_->stop();
  if (httpThread_.joinable()) httpThread_.join();
  if (httpsThread_.joinable()) httpsThread_.join();
}

std::string OriginServer::httpUrl(const std::string& path) const {
  return "http://" + host_ + ":" + std::to_string(httpPort_) + path;
}

std::string OriginServer::httpsUrl(const std::string& path) const {
  return "https://" + host_ + ":" + std::to_string(httpsPort_) + path;
}

void OriginServer::record(OriginRequest request) {
  // Called from both server threads at once, hence the lock.
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

// Returns a copy taken under the lock, so callers iterate without holding it while servers keep
// recording.
std::vector<OriginRequest> OriginServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// This is a prefix match on the path alone, since the query is not part of it. requestsFor("/s")
// would match /set, /sub.png, /slow and /stall, and "/opened" matches every "/opened?n=..." of the
// flood.
std::vector<OriginRequest> OriginServer::requestsFor(const std::string& pathPrefix) const {
  std::vector<OriginRequest> matching;
  for (auto& request : requests())
    if (request.path.rfind(pathPrefix, 0) == 0) matching.push_back(request);
  return matching;
}

void OriginServer::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void OriginServer::install(httplib::Server& server, const std::string& scheme) {
  // One connection may carry up to 100 requests before the server closes it.
  server.set_keep_alive_max_count(100);
  // Logs every request, including paths with no route, then returns Unhandled so normal routing
  // still runs.
  server.set_pre_routing_handler([this, scheme](const httplib::Request& request, httplib::Response&) {
    record({scheme, request.path, request.remote_addr, request.get_header_value("Cookie"),
            request.get_header_value("User-Agent"), request.get_header_value("Authorization"),
            request.get_header_value("Proxy-Authorization")});
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Path=/ lets /echo see the cookie. For example, v=A sets cookie tab=A, localStorage 'tab' = "A"
  // and the title "set A".
  server.Get("/set", [](const httplib::Request& request, httplib::Response& response) {
    const std::string value = alnum(request.get_param_value("v"));
    response.set_header("Set-Cookie", "tab=" + value + "; Path=/");
    response.set_content(html("<title>set " + value + "</title>",
                              "<script>localStorage.setItem('tab', '" + value + "');</script>set"),
                         "text/html");
  });
  // The title is built by script, so it reflects the page's own localStorage as well as the cookie
  // header. This gives "cookie=tab=A;storage=A" for a used store and "cookie=;storage=" for an
  // empty one.
  server.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
    const std::string cookie = alnum(request.get_header_value("Cookie"));
    response.set_content(
        html("<title>echo</title>",
             "<script>document.title = 'cookie=" + cookie + ";storage=' + (localStorage.getItem('tab') || '');</script>"),
        "text/html");
  });
  // Two subresources follow this page: the icon and the 1x1 image.
  server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(html("<title>page</title><link rel=\"icon\" type=\"image/png\" href=\"/icon.png\">",
                              "<img src=\"/sub.png\" width=\"1\" height=\"1\">"),
                         "text/html");
  });
  // One handler serves all three image paths with the same bytes.
  const auto pixel = [](const httplib::Request&, httplib::Response& response) {
    response.set_content(reinterpret_cast<const char*>(kPixelPng), sizeof kPixelPng, "image/png");
  };
  server.Get("/icon.png", pixel);
  server.Get("/sub.png", pixel);
  server.Get("/favicon.ico", pixel);
  // target="_blank" makes a click ask the browser for a new window.
  server.Get("/popup", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(html("<title>popup</title>", "<a id=\"open\" href=\"/opened\" target=\"_blank\">open</a>"),
                         "text/html");
  });
  // A single click calls window.open 100 times, each with a distinct n in the query.
  server.Get("/flood", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        html("<title>flood</title>",
             "<a id=\"open\" href=\"#\" onclick=\"for (let i = 0; i < 100; i++) window.open('/opened?n=' + i); "
             "return false;\">flood</a>"),
        "text/html");
  });
  server.Get("/download", [](const httplib::Request&, httplib::Response& response) {
    // An attachment disposition makes the browser treat the response as a download rather than a
    // page.
    response.set_header("Content-Disposition", "attachment; filename=\"tb-download.bin\"");
    response.set_content("not for your disk", "application/octet-stream");
  });
  server.Get("/opened", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(html("<title>opened</title>", "opened"), "text/html");
  });
  server.Get("/webrtc", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(html("<title>webrtc</title>",
                              "<script>document.title = 'webrtc=' + typeof RTCPeerConnection;</script>"),
                         "text/html");
  });
  server.Get("/auth", [](const httplib::Request&, httplib::Response& response) {
    // Answers with a Basic challenge, so the browser must decide whether to ask for site
    // credentials.
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"site\"");
    response.set_content(html("<title>auth required</title>", "auth required"), "text/html");
  });
  server.Get("/ws", [](const httplib::Request&, httplib::Response& response) {
    // The socket uses the scheme that matches the page's (wss under https, ws under http) and goes
    // to the same host and port.
    response.set_content(
        html("<title>ws</title>",
             "<script>new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + "
             "'/socket');</script>"),
        "text/html");
  });
  // host must be digits and dots and port digits only, otherwise the answer is 400. The base then
  // points at /x/ on that other origin.
  server.Get("/cross", [scheme](const httplib::Request& request, httplib::Response& response) {
    std::string host = request.get_param_value("host");
    std::string port = request.get_param_value("port");
    if (host.find_first_not_of("0123456789.") != std::string::npos || port.find_first_not_of("0123456789") != std::string::npos) {
      response.status = 400;
      return;
    }
    const std::string base = scheme + "://" + host + ":" + port + "/x/";
    // done counts only the first result per part. The title appears once all five have reported,
    // in insertion order, for example "cross img=1 font=1 module=1 script=1 fetch=1".
    response.set_content(
        html("<title>cross</title><script>"
             "const parts = {img: -1, font: -1, module: -1, script: -1, fetch: -1};"
             "function done(part, ok) {"
             "  if (parts[part] !== -1) return;"
             "  parts[part] = ok ? 1 : 0;"
             "  if (Object.values(parts).every(v => v !== -1))"
             "    document.title = 'cross ' + Object.entries(parts).map(([k, v]) => k + '=' + v).join(' ');"
             "}</script>",
             "<img crossorigin=\"anonymous\" src=\"" + base + "img.png\" onload=\"done('img', true)\" "
             "onerror=\"done('img', false)\">"
             "<script crossorigin=\"anonymous\" src=\"" + base + "classic.js\" "
             "onload=\"done('script', window.tbClassic === 1)\" onerror=\"done('script', false)\"></script>"
             "<script type=\"module\" src=\"" + base + "module.js\" "
             "onload=\"done('module', window.tbModule === 1)\" onerror=\"done('module', false)\"></script>"
             "<script>"
             "new FontFace('tbx', 'url(" + base + "font.ttf)').load().then(() => done('font', true), "
             "() => done('font', false));"
             "fetch('" + base + "data.json', {mode: 'cors'}).then(r => r.json())"
             ".then(j => done('fetch', j.ok === true), () => done('fetch', false));"
             "</script>"),
        "text/html");
  });
  // A wildcard Access-Control-Allow-Origin lets each CORS-mode load succeed whatever origin the
  // page came from.
  const auto crossOrigin = [](httplib::Response& response, const std::string& body, const char* type) {
    response.set_header("Access-Control-Allow-Origin", "*");
    response.set_content(body, type);
  };
  server.Get("/x/img.png", [crossOrigin](const httplib::Request&, httplib::Response& response) {
    crossOrigin(response, std::string(reinterpret_cast<const char*>(kPixelPng), sizeof kPixelPng), "image/png");
  });
  server.Get("/x/classic.js", [crossOrigin](const httplib::Request&, httplib::Response& response) {
    crossOrigin(response, "window.tbClassic = 1;", "text/javascript");
  });
  server.Get("/x/module.js", [crossOrigin](const httplib::Request&, httplib::Response& response) {
    crossOrigin(response, "window.tbModule = 1; export {};", "text/javascript");
  });
  server.Get("/x/data.json", [crossOrigin](const httplib::Request&, httplib::Response& response) {
    crossOrigin(response, "{\"ok\": true}", "application/json");
  });
  // Captures this to serve the font bytes read in the constructor.
  server.Get("/x/font.ttf", [this, crossOrigin](const httplib::Request&, httplib::Response& response) {
    crossOrigin(response, font_, "font/ttf");
  });
  server.Get("/dns", [](const httplib::Request&, httplib::Response& response) {
    // Every host named here ends in .invalid, a reserved name that never resolves.
    response.set_content(html("<title>dns</title><link rel=\"dns-prefetch\" href=\"//prefetch-one.invalid\">"
                              "<link rel=\"preconnect\" href=\"http://preconnect-two.invalid\">",
                              "<a href=\"http://link-three.invalid/\">three</a>"
                              "<a href=\"https://link-five.invalid/\">five</a>"
                              "<img src=\"http://img-four.invalid/x.png\" width=\"1\" height=\"1\">"),
                         "text/html");
  });
  // Redirects to itself, so a browser following it never reaches a page.
  server.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
  server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
    // Waits up to 10 s (100 × 100 ms), cut short by stopping_.
    for (int i = 0; i < 100 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    response.set_content("late", "text/plain");
  });
  server.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
    // The head promises a body, then the connection closes before its first byte.
    response.set_content_provider(1000, "text/html",
                                  [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
  });
  server.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
    // The request was recorded before it got here: the first one since the last clear is the only one.
    if (requestsFor("/stall").size() <= 1)
      for (int i = 0; i < 100 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A second or later /stall since the last clear gets this reply at once.
    response.set_content(html("<title>stall</title>", "stall"), "text/html");
  });
}

}  // namespace tamberlyne::e2e
