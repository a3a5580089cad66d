#pragma once
// A stand-in for the maker's premium-proxy service: a real HTTP server on 127.0.0.1 that answers the premium request
// with plain rows, the enciphered rows in any of the wrappings the program accepts, or a scripted reply (an HTTP
// error, garbage, an oversized body). Used by the tests and by the demo.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tamberlyne::tools {

enum class PayloadWrapping {
  plainRows,               // the JSON rows themselves
  bare,                    // one line of Base64
  lines64,                 // 64-column lines with line feeds and a final line feed
  linesCRLF,               // 64-column lines with CR LF
  quoted,                  // inside one pair of double quotes
  jsonString,              // a JSON string
  jsonStringEscapedLines,  // a JSON string holding 64-column lines as \n escapes
  urlSafe,                 // "-" and "_" for "+" and "/"
  objectMember,            // a member of a JSON object among short members
  arrayElement,            // the second element of a JSON array
  byteOrderMark,           // a UTF-8 byte-order mark and white space around it
};
std::string toString(PayloadWrapping wrapping);
std::optional<PayloadWrapping> payloadWrappingFromString(std::string_view text);
std::vector<PayloadWrapping> allPayloadWrappings();

struct FakeReply {
  int status = 200;
  std::string body;
  bool operator==(const FakeReply&) const = default;
};

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  std::vector<std::pair<std::string, std::string>> headers;
};

class FakePremiumService {
 public:
  struct Options {
    std::string accountKey;  // the only key answered with rows; any other gets 401
    std::string payloadKey;  // 16 bytes
    std::string payloadIV;   // 16 bytes
    std::string rowsJSON = "[]";
    PayloadWrapping wrapping = PayloadWrapping::bare;
  };

  explicit FakePremiumService(Options options);
  ~FakePremiumService();
  FakePremiumService(const FakePremiumService&) = delete;
  FakePremiumService& operator=(const FakePremiumService&) = delete;

  // Listens on 127.0.0.1 (port 0: any free port) and returns the port; throws when it cannot bind.
  int start(int port = 0);
  void stop();
  std::string baseURL() const;  // http://127.0.0.1:<port>

  void setRows(std::string rowsJSON);
  void setWrapping(PayloadWrapping wrapping);
  // A reply given to every request instead of the rows, until cleared.
  void setScriptedReply(std::optional<FakeReply> reply);
  std::vector<RecordedRequest> requests() const;

  // The body the service sends for these rows in this wrapping.
  static std::string encodeRows(const std::string& rowsJSON, PayloadWrapping wrapping, const std::string& key,
                                const std::string& iv);
  // AES-128-CBC with PKCS#7, as one line of standard Base64.
  static std::string encipher(std::string_view plaintext, const std::string& key, const std::string& iv);
  static FakeReply garbageReply();
  static FakeReply oversizedReply(std::size_t bytes);

 private:
  FakeReply answer(const std::string& path, const std::string& method, const std::string& key,
                   const std::string& from) const;

  mutable std::mutex mutex_;
  Options options_;
  std::optional<FakeReply> scripted_;
  std::vector<RecordedRequest> requests_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace tamberlyne::tools
