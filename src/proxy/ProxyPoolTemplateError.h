#pragma once
#include <cstdint>
#include <string>

namespace tamberlyne::proxy {

// Why a pool template was refused. The description is the text written to the warning and the non-fatal report.
struct ProxyPoolTemplateError {
  enum class Kind { emptyField, invalidHostCount, invalidPort, invalidSessionIDRange, missingPlaceholder };
  Kind kind = Kind::emptyField;
  std::string text;       // emptyField: the field name; missingPlaceholder: the placeholder
  std::int64_t value = 0;  // invalidHostCount, invalidPort; invalidSessionIDRange: the lower bound
  std::int64_t max = 0;    // invalidSessionIDRange: the upper bound

  static ProxyPoolTemplateError emptyField(std::string field) { return {Kind::emptyField, std::move(field)}; }
  static ProxyPoolTemplateError invalidHostCount(std::int64_t v) { return {Kind::invalidHostCount, {}, v}; }
  static ProxyPoolTemplateError invalidPort(std::int64_t v) { return {Kind::invalidPort, {}, v}; }
  static ProxyPoolTemplateError invalidSessionIDRange(std::int64_t min, std::int64_t max) {
    return {Kind::invalidSessionIDRange, {}, min, max};
  }
  static ProxyPoolTemplateError missingPlaceholder(std::string p) { return {Kind::missingPlaceholder, std::move(p)}; }

  std::string description() const;
  bool operator==(const ProxyPoolTemplateError&) const = default;
};

}  // namespace tamberlyne::proxy
