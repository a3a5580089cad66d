/*
 * Decides what a quit request needs from the ConfirmBeforeQuit preference, a one-shot skip flag
 * and whether the question is already showing.
 */
#include "core/QuitConfirmation.h"

namespace tamberlyne::core {

bool QuitConfirmationPreferences::confirmBeforeQuit() const {
  const auto value = store.value("ConfirmBeforeQuit");
  // A missing value or one of another type, such as the text "false", gives true.
  if (!value || !value->is_boolean()) return true;
  return value->get<bool>();
}

bool& skipQuitConfirmationOnce() {
  static bool flag = false;
  return flag;
}

QuitRequirement quitRequirement(const KeyValueStoring& preferences, bool questionOpen) {
  // Checked before the open question, so a quit confirmed elsewhere goes ahead even while the
  // dialog is up; reading clears it.
  if (skipQuitConfirmationOnce()) {
    skipQuitConfirmationOnce() = false;
    return QuitRequirement::none;
  }
  if (questionOpen) return QuitRequirement::showOpenQuestion;
  return QuitConfirmationPreferences{preferences}.confirmBeforeQuit() ? QuitRequirement::askUser
                                                                        : QuitRequirement::none;
}

}  // namespace tamberlyne::core
