/*
 * Renders each refusal kind as its message text, filling in the field or placeholder name, or the
 * numbers carried in value and max. For example, invalidSessionIDRange(5, 2) reads
 * "ProxyPoolTemplate: session id range 5...2 is invalid."
 */
#include "proxy/ProxyPoolTemplateError.h"

namespace tamberlyne::proxy {

std::string ProxyPoolTemplateError::description() const {
  switch (kind) {
    case Kind::emptyField: return "ProxyPoolTemplate: " + text + " must not be empty.";
    case Kind::invalidHostCount:
      return "ProxyPoolTemplate: hostCount must be at least 1 (got " + std::to_string(value) + ").";
    case Kind::invalidPort: return "ProxyPoolTemplate: port must be in 1...65535 (got " + std::to_string(value) + ").";
    case Kind::invalidSessionIDRange:
      return "ProxyPoolTemplate: session id range " + std::to_string(value) + "..." + std::to_string(max) +
             " is invalid.";
    case Kind::missingPlaceholder: return "ProxyPoolTemplate: usernameTemplate must contain " + text + ".";
  }
  // Reached only for a kind value outside the enum's cases.
  return "";
}

}  // namespace tamberlyne::proxy
