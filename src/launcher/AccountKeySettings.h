#pragma once
#include <functional>
#include <string>

#include "core/Published.h"
#include "core/SecretStore.h"

namespace tamberlyne::launcher {

// The account key as the settings window edits it: the key in the secret store and the masked field's draft.
// Saving writes the draft to the store (a blank draft removes the key) and then refreshes the premium-proxy list,
// which a missing key empties. The key is never logged. Main loop only.
class AccountKeySettings {
 public:
  // Reads the stored key once; `refreshPremiumProxies` runs after every save the store accepted.
  AccountKeySettings(core::SecretStore& store, std::function<void()> refreshPremiumProxies);

  // Whether the secret store can be reached at all; without it the field is off.
  bool isAvailable() const { return available_; }
  core::Published<std::string> draftKey;
  bool hasChanges() const { return draftKey.get() != committedKey_; }

  // Stores the draft and refreshes the premium list. False when the store refused it; the draft is kept.
  bool save();
  void cancel() { draftKey.set(committedKey_); }

 private:
  core::SecretStore& store_;
  std::function<void()> refreshPremiumProxies_;
  bool available_;
  std::string committedKey_;
};

}  // namespace tamberlyne::launcher
