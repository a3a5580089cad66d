#include "launcher/AccountKeySettings.h"

#include "core/Logger.h"
#include "core/Text.h"

namespace tamberlyne::launcher {

AccountKeySettings::AccountKeySettings(core::SecretStore& store, std::function<void()> refreshPremiumProxies)
    : store_(store), refreshPremiumProxies_(std::move(refreshPremiumProxies)), available_(store_.isAvailable()) {
  committedKey_ = available_ ? store_.accountKey().value_or("") : "";
  draftKey.set(committedKey_);
}

bool AccountKeySettings::save() {
  // A key of blanks is no key: it would be sent as an empty one.
  const std::string key = core::isBlank(draftKey.get()) ? std::string() : draftKey.get();
  if (!store_.setAccountKey(key)) {
    TB_LOG_ERROR("Settings: the account key could not be stored");
    return false;
  }
  committedKey_ = key;
  draftKey.set(key);
  TB_LOG_INFO(key.empty() ? "Settings: account key removed" : "Settings: account key stored");
  if (refreshPremiumProxies_) refreshPremiumProxies_();
  return true;
}

}  // namespace tamberlyne::launcher
