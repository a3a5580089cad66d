#include "FakePremiumService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tamberlyne::tools {
namespace {

// One entry per wrapping, pairing it with the name used by toString and payloadWrappingFromString;
// the count in the type must match the entries.
constexpr std::array<std::pair<PayloadWrapping, const char*>, 11> kNames{{
    {PayloadWrapping::plainRows, "plain"},
    {PayloadWrapping::bare, "bare"},
    {PayloadWrapping::lines64, "lines"},
    {PayloadWrapping::linesCRLF, "crlf"},
    {PayloadWrapping::quoted, "quoted"},
    {PayloadWrapping::jsonString, "json-string"},
    {PayloadWrapping::jsonStringEscapedLines, "json-string-lines"},
    {PayloadWrapping::urlSafe, "url-safe"},
    {PayloadWrapping::objectMember, "object-member"},
    {PayloadWrapping::arrayElement, "array-element"},
    {PayloadWrapping::byteOrderMark, "bom"},
}};

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Splits into 64-character pieces, each followed by lineBreak, the last one too: a 100-character
// line gives 64, a break, 36, and a break. An empty line gives an empty string.
std::string inLines(const std::string& line, const char* lineBreak) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); i += 64) out += line.substr(i, 64) + lineBreak;
  return out;
}

}  // namespace

std::string toString(PayloadWrapping wrapping) {
  for (const auto& [value, name] : kNames) {
    if (value == wrapping) return name;
  }
  // Reached only for a value missing from the table.
  return "bare";
}

// Matches the exact name, case-sensitively; anything else gives nullopt.
std::optional<PayloadWrapping> payloadWrappingFromString(std::string_view text) {
  for (const auto& [value, name] : kNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

std::vector<PayloadWrapping> allPayloadWrappings() {
  std::vector<PayloadWrapping> all;
  for (const auto& entry : kNames) all.push_back(entry.first);
  return all;
}

std::string FakePremiumService::encipher(std::string_view plaintext, const std::string& key, const std::string& iv) {
  // AES-128 needs a 16-byte key and CBC a 16-byte IV, so other sizes are refused before OpenSSL is
  // called.
  if (key.size() != 16 || iv.size() != 16) throw std::invalid_argument("payload key and IV must be 16 bytes");
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  // Room for the plaintext plus padding: PKCS#7 adds 1 to 16 bytes, within the 32 spare.
  std::string cipher(plaintext.size() + 32, '\0');
  int produced = 0, finalProduced = 0;
  auto* out = reinterpret_cast<unsigned char*>(cipher.data());
  // Any failed step, including a failed context allocation, throws, and the unique_ptr frees the
  // context on every path.
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
      EVP_EncryptUpdate(context.get(), out, &produced, reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + produced, &finalProduced) != 1) {
    throw std::runtime_error("encipher failed");
  }
  // Keeps only the bytes produced; 2 bytes of plaintext, such as "[]", give one 16-byte block.
  cipher.resize(static_cast<std::size_t>(produced + finalProduced));
  // Base64 takes 4 characters for each started group of 3 bytes, plus 1 for the NUL that
  // EVP_EncodeBlock writes, so 16 bytes need 4 * 6 + 1 = 25.
  std::string base64(4 * ((cipher.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                      reinterpret_cast<const unsigned char*>(cipher.data()),
                                      static_cast<int>(cipher.size()));
  // Drops the NUL: written counts only the characters, 24 in the example above, with no line
  // breaks.
  base64.resize(static_cast<std::size_t>(written));
  return base64;
}

std::string FakePremiumService::encodeRows(const std::string& rowsJSON, PayloadWrapping wrapping,
                                           const std::string& key, const std::string& iv) {
  // Plain rows return early, so they need neither a valid key nor a valid IV.
  if (wrapping == PayloadWrapping::plainRows) return rowsJSON;
  const std::string line = encipher(rowsJSON, key, iv);
  switch (wrapping) {
    case PayloadWrapping::plainRows:
    case PayloadWrapping::bare:
      return line;
    case PayloadWrapping::lines64:
      return inLines(line, "\n");
    case PayloadWrapping::linesCRLF:
      return inLines(line, "\r\n");
    case PayloadWrapping::quoted:
      return "\"" + line + "\"";
    case PayloadWrapping::jsonString:
      // dump writes the line as a JSON string literal, quotes included.
      return nlohmann::json(line).dump();
    case PayloadWrapping::jsonStringEscapedLines:
      // The line breaks become \n escapes inside the string.
      return nlohmann::json(inLines(line, "\n")).dump();
    case PayloadWrapping::urlSafe: {
      std::string safe = line;
      std::replace(safe.begin(), safe.end(), '+', '-');
      std::replace(safe.begin(), safe.end(), '/', '_');
      return safe;
    }
    case PayloadWrapping::objectMember:
      // ordered_json keeps the members in the order written, so payload comes last.
      return nlohmann::ordered_json{{"status", "ok"}, {"version", 2}, {"payload", line}}.dump();
    case PayloadWrapping::arrayElement:
      return nlohmann::json::array({"v2", line}).dump();
    case PayloadWrapping::byteOrderMark:
      return "\xEF\xBB\xBF \r\n" + line + "\n ";
  }
  // Reached only for an enum value outside the listed ones.
  return line;
}

FakeReply FakePremiumService::garbageReply() {
  static const char kGarbage[] = "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR<html>not a payload";
  // Passing the length as sizeof less one drops only the terminator and keeps the NUL bytes inside
  // the literal in the body.
  return {200, std::string(kGarbage, sizeof kGarbage - 1)};
}

// A body of the given number of 'A' characters, with status 200.
FakeReply FakePremiumService::oversizedReply(std::size_t bytes) { return {200, std::string(bytes, 'A')}; }

FakePremiumService::FakePremiumService(Options options) : options_(std::move(options)) {}

// Stops and joins the server thread, so the handler never outlives the object it captures.
FakePremiumService::~FakePremiumService() { stop(); }

int FakePremiumService::start(int port) {
  server_ = std::make_unique<httplib::Server>();
  // The pattern matches every path, so each GET reaches the handler and is recorded, even one that
  // answer rejects.
  server_->Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded{request.method, request.target, {}};
    for (const auto& [name, value] : request.headers) recorded.headers.emplace_back(name, value);
    // Missing query parameters read as empty strings, which gives a from value of "/". The reply
    // is computed before the request is logged, each under its own lock.
    const FakeReply reply = answer(request.path, request.method, request.get_param_value("Key"),
                                   request.get_param_value("RequestFrom") + "/" +
                                       request.get_param_value("MethodName"));
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(recorded));
    }
    response.status = reply.status;
    response.set_content(reply.body, "text/plain");
  });
  // Port 0 lets the library pick a free port and return it; a given port is kept only if binding
  // succeeds, otherwise it becomes -1.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) throw std::runtime_error("fake premium service: cannot listen on 127.0.0.1");
  // The thread gets the raw server pointer, while server_ keeps owning the server until stop has
  // joined the thread.
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  // Listening before returning: a stop() that came first would find nothing to stop and the thread would never end.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

void FakePremiumService::stop() {
  // Stopping first makes the listen call return, so the join can finish; with no server started,
  // both steps do nothing.
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  // Frees the server only after its thread has ended.
  server_.reset();
}

// Meaningful after start; before it, the port is 0.
std::string FakePremiumService::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakePremiumService::setRows(std::string rowsJSON) {
  std::lock_guard lock(mutex_);
  options_.rowsJSON = std::move(rowsJSON);
}

void FakePremiumService::setWrapping(PayloadWrapping wrapping) {
  std::lock_guard lock(mutex_);
  options_.wrapping = wrapping;
}

void FakePremiumService::setScriptedReply(std::optional<FakeReply> reply) {
  std::lock_guard lock(mutex_);
  scripted_ = std::move(reply);
}

// Returns a copy, so the caller can read it while the server keeps logging.
std::vector<RecordedRequest> FakePremiumService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FakeReply FakePremiumService::answer(const std::string& path, const std::string& method, const std::string& key,
                                     const std::string& from) const {
  std::lock_guard lock(mutex_);
  // A scripted reply overrides everything, whatever the path, method or key.
  if (scripted_) return *scripted_;
  // Expects a path ending in /License.ashx, a GET, and RequestFrom=Mac with MethodName=GPP.
  if (!path.ends_with("/License.ashx") || method != "GET" || from != "Mac/GPP") return {404, "Unknown request"};
  if (key != options_.accountKey) return {401, "Invalid key"};
  // Encodes on each request, so changes made through setRows or setWrapping show in the next
  // reply.
  return {200, encodeRows(options_.rowsJSON, options_.wrapping, options_.payloadKey, options_.payloadIV)};
}

}  // namespace tamberlyne::tools
