// What a pool proxy or a site answers through the relay. The first byte chooses whether the answer is to a HEAD
// request; the head is the text through the first blank line. A head the relay takes has a status from 100 to 599
// and a body framing, and what goes on to the browser has no proxy challenge and no line but whole CRLF lines.
#include <strings.h>

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "proxy/RelayRequest.h"

namespace {

using namespace tamberlyne::proxy;

bool holdsIgnoringCase(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
    if (::strncasecmp(text.data() + at, word.data(), word.size()) == 0) return true;
  return false;
}

}  // namespace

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
  FUZZ_CHECK(!holdsIgnoringCase(forwarded, "proxy-authenticate"));
  FUZZ_CHECK(!holdsIgnoringCase(forwarded, "proxy-status"));
  FUZZ_CHECK(forwarded.ends_with("\r\n\r\n"));
  FUZZ_CHECK(parseAnswerHead(forwarded, headMethod).has_value());
  for (std::size_t i = 0; i < forwarded.size(); ++i) {
    FUZZ_CHECK(forwarded[i] != '\0');
    if (forwarded[i] == '\n') FUZZ_CHECK(i > 0 && forwarded[i - 1] == '\r');
    if (forwarded[i] == '\r') FUZZ_CHECK(i + 1 < forwarded.size() && forwarded[i + 1] == '\n');
  }

  BodyReader body(parsed->body);
  FUZZ_CHECK(body.take(rest) <= rest.size());
  return 0;
}
