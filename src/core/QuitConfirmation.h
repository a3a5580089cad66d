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

// What a quit request needs before it may go ahead: nothing (the skip flag set, or confirmation off), the user's
// answer to the confirmation, or, while that question is open already, the open question brought forward. A quit
// already confirmed elsewhere (the skip flag) needs no answer even then. Every request clears the skip flag, so it
// never outlives the quit it was set for.
enum class QuitRequirement { none, askUser, showOpenQuestion };
QuitRequirement quitRequirement(const KeyValueStoring& preferences, bool questionOpen);

}  // namespace tamberlyne::core
