#pragma once
// Shared pieces of the fuzz targets: a check that stops the run on a broken promise, a quiet log sink, string
// marking, which shows whether an error text repeats a value from the input (remote documents carry passwords), and
// the header fields of an HTTP head as its recipient reads them.
#include <nlohmann/json.hpp>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/JsonObjectReader.h"
#include "core/Logger.h"

#define FUZZ_CHECK(condition)                                                                   \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);        \
      std::abort();                                                                             \
    }                                                                                           \
  } while (false)

namespace tamberlyne::fuzz {

// A byte sequence no error text or log line of ours holds; inputs that already hold it are not marked.
inline constexpr std::string_view kMarker = "\x07\x07";

// Log lines go nowhere during a run (the default sink writes to the journal): FuzzInitialize.cpp collects them here
// for checks.
inline std::string& lastLogLines() {
  static std::string lines;
  return lines;
}

// Appends the marker to every non-blank string value, deep, leaving keys and every other value alone, so that a
// document keeps its meaning (blank stays blank, placeholders stay) while every value it holds is recognisable.
template <typename Json>
void markStrings(Json& value) {
  if (value.is_string()) {
    auto& text = value.template get_ref<std::string&>();
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) text.append(kMarker);
  } else if (value.is_structured()) {
    for (auto& element : value) markStrings(element);
  }
}

inline bool holdsMarker(std::string_view text) { return text.find(kMarker) != std::string_view::npos; }

// The input parsed as JSON with every string value marked; none when the text is no JSON or already holds the
// marker.
inline std::optional<std::string> markedDocument(std::string_view text) {
  if (holdsMarker(text)) return std::nullopt;
  auto document = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  markStrings(document);
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Decodes a remote document, then its marked copy: marking changes no decision, and no refusal repeats a value.
template <typename T, typename Decode>
std::variant<T, core::DecodeError> decodeCheckingErrorTexts(std::string_view text, Decode decode) {
  auto decoded = core::decodeJsonDocument<T>(text, decode);
  if (const auto marked = markedDocument(text)) {
    const auto again = core::decodeJsonDocument<T>(*marked, decode);
    FUZZ_CHECK(again.index() == decoded.index());
    if (const auto* error = std::get_if<core::DecodeError>(&again)) FUZZ_CHECK(!holdsMarker(error->description));
  }
  return decoded;
}

// The values of the header fields named `name` in an HTTP head (its lines after the first, up to the blank line), as
// a lenient recipient reads them: lines end at LF with or without CR before it, names compare without case and
// without blanks around them. Whether a name only appears inside another field or a value does not matter.
inline std::vector<std::string_view> headerValues(std::string_view head, std::string_view name) {
  const auto trimmed = [](std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  };
  std::vector<std::string_view> values;
  bool first = true;
  while (!head.empty()) {
    const auto end = head.find('\n');
    std::string_view line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (std::exchange(first, false)) continue;  // the request or status line
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view fieldName = trimmed(line.substr(0, colon));
    if (fieldName.size() == name.size() && ::strncasecmp(fieldName.data(), name.data(), name.size()) == 0)
      values.push_back(trimmed(line.substr(colon + 1)));
  }
  return values;
}

// Every line of a head ends in CRLF, and no other CR, LF or NUL is in it.
inline bool hasCleanLines(std::string_view head) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\0') return false;
    if (head[i] == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n')) return false;
    if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace tamberlyne::fuzz
