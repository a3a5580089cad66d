#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Published.h"
#include "core/SecretStore.h"

namespace tamberlyne::launcher {

// The account key as the settings window edits it: the key in the secret store and the masked field's draft.
// The stored key is looked up without waiting (a locked or slow keyring must not hold up the windows); the draft
// takes it when it arrives unless the user has typed a key meanwhile, which then stays. Saving writes the draft to the
// store (a blank draft removes the key) and then refreshes the premium-proxy list, which a missing key empties; before
// the stored key is known a blank draft writes nothing. The key is never logged. Main loop only.
class AccountKeySettings {
 public:
  // Asks the store for the key; `refreshPremiumProxies` runs after every save the store accepted.
  AccountKeySettings(core::SecretStore& store, std::function<void()> refreshPremiumProxies);

  // What is known of the store: still asked, answered, or not reachable (then the field is off).
  enum class StoreState { reading, available, unavailable };
  core::Published<StoreState> storeState{StoreState::reading};
  bool isAvailable() const { return storeState.get() != StoreState::unavailable; }
  core::Published<std::string> draftKey;
  bool hasChanges() const;

  // Stores the draft and refreshes the premium list. False when the store refused it; the draft is kept.
  bool save();
  void cancel() { draftKey.set(committedKey_.value_or("")); }

 private:
  void arrived(core::SecretStore::AccountKeyReading reading);

  core::SecretStore& store_;
  std::function<void()> refreshPremiumProxies_;
  std::optional<std::string> committedKey_;  // none until the look-up answers or a save stores a key
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the look-up's answer checks it
};

}  // namespace tamberlyne::launcher
