#include "launcher/AccountKeySettings.h"

#include "core/Logger.h"
#include "core/Text.h"

namespace tamberlyne::launcher {

AccountKeySettings::AccountKeySettings(core::SecretStore& store, std::function<void()> refreshPremiumProxies)
    : store_(store), refreshPremiumProxies_(std::move(refreshPremiumProxies)) {
  std::weak_ptr<bool> alive = alive_;
  store_.readAccountKey([this, alive](core::SecretStore::AccountKeyReading reading) {
    if (!alive.expired()) arrived(std::move(reading));
  });
}

void AccountKeySettings::arrived(core::SecretStore::AccountKeyReading reading) {
  // A save before the answer stored what the user meant; the answer may predate it.
  if (committedKey_) return;
  committedKey_ = reading.key.value_or("");
  // The field showed nothing until now: what the user typed meanwhile stays, an untouched field shows the key.
  if (core::isBlank(draftKey.get())) draftKey.set(*committedKey_);
  storeState.set(reading.reachable ? StoreState::available : StoreState::unavailable);
}

bool AccountKeySettings::hasChanges() const {
  // Before the key is known the field started empty, so only a typed key is a change.
  if (!committedKey_) return !core::isBlank(draftKey.get());
  return draftKey.get() != *committedKey_;
}

bool AccountKeySettings::save() {
  // A key of blanks is no key: it would be sent as an empty one.
  const std::string key = core::isBlank(draftKey.get()) ? std::string() : draftKey.get();
  // Nothing typed while the stored key is not known yet: removing it would lose a key the user never saw.
  if (!committedKey_ && key.empty()) return true;
  if (!store_.setAccountKey(key)) {
    TB_LOG_ERROR("Settings: the account key could not be stored");
    return false;
  }
  committedKey_ = key;
  if (storeState.get() != StoreState::available) storeState.set(StoreState::available);
  draftKey.set(key);
  TB_LOG_INFO(key.empty() ? "Settings: account key removed" : "Settings: account key stored");
  if (refreshPremiumProxies_) refreshPremiumProxies_();
  return true;
}

}  // namespace tamberlyne::launcher
