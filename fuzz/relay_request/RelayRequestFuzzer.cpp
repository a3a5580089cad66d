// What a browser session sends the relay: a request head and the bytes after it. An accepted request goes to the pool
// proxy with exactly one Proxy-Authorization, ours, in a head that reads back as the same request; the body reader
// takes the same bytes whether they come at once or one by one, and never more than it was given.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "proxy/RelayRequest.h"

namespace {

using namespace tamberlyne::proxy;
using tamberlyne::fuzz::hasCleanLines;
using tamberlyne::fuzz::headerValues;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void checkBodyReader(BodyFraming framing, std::string_view bytes) {
  BodyReader atOnce(framing);
  const std::size_t taken = atOnce.take(bytes);
  FUZZ_CHECK(taken <= bytes.size());
  BodyReader byteByByte(framing);
  std::size_t takenOneByOne = 0;
  for (std::size_t i = 0; i < bytes.size() && !byteByByte.done() && !byteByByte.failed(); ++i)
    takenOneByOne += byteByByte.take(bytes.substr(i, 1));
  FUZZ_CHECK(takenOneByOne == taken);
  FUZZ_CHECK(byteByByte.done() == atOnce.done() && byteByByte.failed() == atOnce.failed());
  FUZZ_CHECK(atOnce.take({}) == 0 || !atOnce.done());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto end = input.find("\r\n\r\n");
  const std::string_view head = end == std::string_view::npos ? input : input.substr(0, end + 4);
  const std::string_view rest = end == std::string_view::npos ? std::string_view() : input.substr(end + 4);
  const AuthProxy pool{tamberlyne::core::Uuid::random(), "pool.example", 3128, "user", "secret"};

  // TRACE and TRACK are refused as methods (405): a proxy answering one itself would echo our credentials back.
  const auto method = head.substr(0, head.find(' '));
  const bool echoMethod = equalsIgnoringCase(method, "TRACE") || equalsIgnoringCase(method, "TRACK");
  const auto prepared = prepareRelayRequest(head, pool);
  if (const auto* refusal = std::get_if<RelayRefusal>(&prepared)) {
    FUZZ_CHECK(refusal->status == 400 || (refusal->status == 405 && echoMethod));
    return 0;
  }
  FUZZ_CHECK(!echoMethod);
  const auto& request = std::get<RelayRequest>(prepared);
  const auto credentials = headerValues(request.upstreamHead, "Proxy-Authorization");
  FUZZ_CHECK(credentials.size() == 1 && credentials.front() == basicCredentials(pool));
  FUZZ_CHECK(hasCleanLines(request.upstreamHead));
  FUZZ_CHECK(headerValues(request.tunnelledHead, "Proxy-Authorization").empty());
  FUZZ_CHECK(hasCleanLines(request.tunnelledHead));

  // What the pool proxy gets reads back as the same request, and again with only our credentials.
  const auto again = prepareRelayRequest(request.upstreamHead, pool);
  FUZZ_CHECK(std::holds_alternative<RelayRequest>(again));
  if (request.kind != RelayRequest::Kind::webSocket) {
    const auto& reread = std::get<RelayRequest>(again);
    FUZZ_CHECK(reread.kind == request.kind && reread.target == request.target && reread.body == request.body);
    FUZZ_CHECK(reread.upstreamHead == request.upstreamHead);
  }
  if (request.kind == RelayRequest::Kind::tunnel) FUZZ_CHECK(request.body.kind == BodyFraming::Kind::none);
  FUZZ_CHECK(request.body.kind != BodyFraming::Kind::untilClose);
  checkBodyReader(request.body, rest);
  checkBodyReader(BodyFraming{BodyFraming::Kind::chunked, 0}, rest);
  return 0;
}
