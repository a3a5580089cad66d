// What a pool proxy or a site answers through the relay. The first byte chooses whether the answer is to a HEAD
// request; the head is the text through the first blank line. A head the relay takes has a status from 100 to 599
// and a body framing, and what goes on to the browser has no proxy challenge and no line but whole CRLF lines.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "proxy/RelayRequest.h"

using namespace tamberlyne::proxy;
using tamberlyne::fuzz::hasCleanLines;
using tamberlyne::fuzz::headerValues;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool headMethod = (data[0] & 1) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto end = input.find("\r\n\r\n");
  if (end == std::string_view::npos) return 0;
  const std::string_view head = input.substr(0, end + 4);
  const std::string_view rest = input.substr(end + 4);

  const auto parsed = parseAnswerHead(head, headMethod);
  if (!parsed) return 0;
  FUZZ_CHECK(parsed->status >= 100 && parsed->status <= 599);
  FUZZ_CHECK(responseStatus(head) == parsed->status);
  if (headMethod || parsed->status < 200) FUZZ_CHECK(parsed->body.kind == BodyFraming::Kind::none);

  const std::string forwarded = forwardedResponseHead(head);
  FUZZ_CHECK(headerValues(forwarded, "Proxy-Authenticate").empty());
  FUZZ_CHECK(headerValues(forwarded, "Proxy-Status").empty());
  FUZZ_CHECK(forwarded.ends_with("\r\n\r\n"));
  FUZZ_CHECK(parseAnswerHead(forwarded, headMethod).has_value());
  FUZZ_CHECK(hasCleanLines(forwarded));

  BodyReader body(parsed->body);
  FUZZ_CHECK(body.take(rest) <= rest.size());
  return 0;
}
