#pragma once
#include "core/KeyValueStoring.h"

namespace tamberlyne::core {

// Whether quitting asks first: "ConfirmBeforeQuit", true when absent or not a boolean (the safe side).
struct QuitConfirmationPreferences {
  const KeyValueStoring& store;
  bool confirmBeforeQuit() const;
};

// Set by code that quits on the user's behalf after its own confirmation; the next quit request clears it.
// Main thread only.
bool& skipQuitConfirmationOnce();


// What a quit request needs before it may go ahead: nothing (skip flag set, which this clears, or confirmation off),
// or the user's answer to the confirmation.
enum class QuitRequirement { none, askUser };
QuitRequirement quitRequirement(const KeyValueStoring& preferences);

}  // namespace tamberlyne::core
