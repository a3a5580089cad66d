#pragma once
#include <string>

namespace tamberlyne::proxy {

// Why a premium reply gave no rows. The cases carry no data, so no description can echo a payload.
enum class PremiumProxyDecryptError {
  notUTF8Ciphertext = 0,
  aesKeyOrIVInvalid = 1,
  decryptFailed = 2,
  invalidJSON = 3,
  emptyProxyList = 4,  // raised by the repository, never by decoding
};

std::string toString(PremiumProxyDecryptError error);
// The generic text of an error without its own description: it names the type and the case number.
std::string description(PremiumProxyDecryptError error);

}  // namespace tamberlyne::proxy
