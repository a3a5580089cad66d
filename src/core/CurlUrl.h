#pragma once
#include <curl/curl.h>

#include <memory>

namespace tamberlyne::core {

// Owns a parsed libcurl URL handle.
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Owns a text libcurl hands out (curl_url_get and friends); pass `&text` as the out-parameter.
struct CurlText {
  char* text = nullptr;
  CurlText() = default;
  CurlText(const CurlText&) = delete;
  CurlText& operator=(const CurlText&) = delete;
  ~CurlText() { curl_free(text); }
};

}  // namespace tamberlyne::core
