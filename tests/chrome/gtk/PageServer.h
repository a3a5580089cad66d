#pragma once
// Pages served on loopback for tests that load them in the real engine.
#include <map>
#include <string>

#include "LoopbackHttpServer.h"

namespace tamberlyne::chrome::gtk {

// Serves each page (HTML under its path) on 127.0.0.1 until the object goes.
class PageServer {
 public:
  explicit PageServer(const std::map<std::string, std::string>& pages) {
    for (const auto& [path, html] : pages)
      http_.routes().Get(path, [html](const httplib::Request&, httplib::Response& response) {
        response.set_content(html, "text/html");
      });
    http_.start();
  }
  std::string url(const std::string& path) const { return http_.url(path); }

 private:
  testing::LoopbackHttpServer http_;
};

}  // namespace tamberlyne::chrome::gtk
