#pragma once
// Pages served on loopback for tests that load them in the real engine.
#include <httplib.h>

#include <map>
#include <string>
#include <thread>

namespace tamberlyne::chrome::gtk {

// Serves each page (HTML under its path) on 127.0.0.1 until the object goes.
class PageServer {
 public:
  explicit PageServer(const std::map<std::string, std::string>& pages) {
    for (const auto& [path, html] : pages)
      server_.Get(path, [html](const httplib::Request&, httplib::Response& response) {
        response.set_content(html, "text/html");
      });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();  // stop() reaches only a running accept loop
  }
  ~PageServer() {
    server_.stop();
    thread_.join();
  }
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tamberlyne::chrome::gtk
