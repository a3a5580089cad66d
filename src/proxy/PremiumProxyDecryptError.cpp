/*
 * Turns a PremiumProxyDecryptError into text for logs and crash reports: toString gives the case's
 * own name, and description gives a generic sentence carrying the case's number.
 */
#include "proxy/PremiumProxyDecryptError.h"

namespace tamberlyne::proxy {

std::string toString(PremiumProxyDecryptError error) {
  switch (error) {
    case PremiumProxyDecryptError::notUTF8Ciphertext:
      return "notUTF8Ciphertext";
    case PremiumProxyDecryptError::aesKeyOrIVInvalid:
      return "aesKeyOrIVInvalid";
    case PremiumProxyDecryptError::decryptFailed:
      return "decryptFailed";
    case PremiumProxyDecryptError::invalidJSON:
      return "invalidJSON";
    case PremiumProxyDecryptError::emptyProxyList:
      return "emptyProxyList";
  }
  // Reached only by a value outside the five cases, which then reads as decryptFailed.
  return "decryptFailed";
}

// invalidJSON, for instance, ends in "error 3.)".
std::string description(PremiumProxyDecryptError error) {
  return "The operation couldn’t be completed. (PremiumProxyDecryptError error " +
         std::to_string(static_cast<int>(error)) + ".)";
}

}  // namespace tamberlyne::proxy
