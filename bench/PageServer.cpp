/*
 * Builds a small web page in memory (HTML, a style sheet, a script and three generated PNG images)
 * and serves it with cpp-httplib on a loopback port the system picks. The constructor registers
 * each path with its body captured in the handler, binds, starts listening on its own thread and
 * waits for the server to run; the destructor stops the server and joins that thread.
 */
#include "PageServer.h"

#include <cairo.h>
#include <httplib.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace tamberlyne::bench {
namespace {

constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Bench page</title>
<link rel="stylesheet" href="/style.css"><script src="/script.js"></script></head>
<body><h1>A small page</h1>
<p>Three images, a style sheet and a script, as a light real page would have.</p>
<img src="/image-1.png" alt="one"><img src="/image-2.png" alt="two"><img src="/image-3.png" alt="three">
<p id="status">loading</p></body></html>
)";

constexpr const char* kStyle = R"(body { font-family: sans-serif; margin: 2em; background: #f4f4f8; color: #222; }
h1 { font-size: 2em; border-bottom: 1px solid #ccc; }
img { display: inline-block; margin: 0.5em; border-radius: 8px; box-shadow: 0 2px 6px rgba(0, 0, 0, 0.3); }
#status { font-weight: bold; }
)";

constexpr const char* kScript = R"(document.addEventListener('DOMContentLoaded', function () {
  var list = [];
  for (var i = 0; i < 2000; i++) list.push({ n: i, s: 'item ' + i });
  list.sort(function (a, b) { return b.n - a.n; });
  document.getElementById('status').textContent = 'ready: ' + list.length;
});
)";

// A 480x320 picture with a gradient and fine detail, so that it is a few tens of kilobytes like a photo thumbnail.
std::string makePng(int seed) {
  const int width = 480, height = 320;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, width, height);
  // The seed scales one colour channel at each end, so the three images differ: seed 1 starts with
  // red 0.2, seed 3 with red 0.6 and ends with green 0.9.
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0.2 * seed, 0.4, 0.8);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0.9, 0.3 * seed, 0.2);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_pattern_destroy(gradient);
  for (int i = 0; i < 400; ++i) {
    // fmod wraps the positions into the image: for seed 1 and i 20, x is 740 mod 480 = 260 and y
    // is 1071 mod 320 = 111.
    const double x = std::fmod(i * 37.0 * seed, width), y = std::fmod(i * 53.0 + seed * 11, height);
    cairo_set_source_rgba(cr, std::fmod(i * 0.13, 1.0), std::fmod(i * 0.29, 1.0), std::fmod(i * 0.07, 1.0), 0.6);
    // i % 17 gives radii from 3 to 19 pixels.
    cairo_arc(cr, x, y, 3 + i % 17, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  std::string png;
  // Cairo hands the encoded PNG over in chunks; each is appended to the string, and returning
  // success lets encoding go on.
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

}  // namespace

PageServer::PageServer() : server_(std::make_unique<httplib::Server>()) {
  auto serve = [this](const std::string& path, std::string body, const std::string& type) {
    // The body is moved into the handler, so each route owns its bytes for as long as the server
    // lives.
    server_->Get(path, [body = std::move(body), type](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, type);
    });
  };
  serve("/", kPage, "text/html; charset=utf-8");
  serve("/style.css", kStyle, "text/css");
  serve("/script.js", kScript, "text/javascript");
  for (int i = 1; i <= 3; ++i) serve("/image-" + std::to_string(i) + ".png", makePng(i), "image/png");
  // bind_to_any_port returns the bound port, or a value that casts to 0 when binding fails, which
  // the next line treats as an error.
  port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("127.0.0.1"));
  if (port_ == 0) throw std::runtime_error("the page server could not bind");
  // listen_after_bind blocks until stop, so it runs on its own thread.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Polls every millisecond for up to about five seconds; the constructor returns after that even
  // if the server has not reported running.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PageServer::~PageServer() {
  // stop makes listen_after_bind return, so the join below can finish.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace tamberlyne::bench
