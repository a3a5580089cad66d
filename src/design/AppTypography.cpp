/*
 * Maps each typography role to its name and to the matching style of an AppTypography. Both
 * switches name every role, and textCaption breaks out to the return after the switch, so a value
 * outside the enumeration also reads as textCaption.
 */
#include "design/AppTypography.h"

namespace tamberlyne::design {

std::string_view toString(TypographyRole role) {
  switch (role) {
    case TypographyRole::title1: return "title1";
    case TypographyRole::textBody1: return "textBody1";
    case TypographyRole::textBody2: return "textBody2";
    case TypographyRole::button: return "button";
    case TypographyRole::launcherField: return "launcherField";
    case TypographyRole::heading1: return "heading1";
    case TypographyRole::heading4: return "heading4";
    case TypographyRole::textCaption: break;
  }
  return "textCaption";
}

// Dispatches to the virtual accessors, so an implementation supplies its styles only through the
// eight pure methods.
Typography AppTypography::style(TypographyRole role) const {
  switch (role) {
    case TypographyRole::title1: return title1();
    case TypographyRole::textBody1: return textBody1();
    case TypographyRole::textBody2: return textBody2();
    case TypographyRole::button: return button();
    case TypographyRole::launcherField: return launcherField();
    case TypographyRole::heading1: return heading1();
    case TypographyRole::heading4: return heading4();
    case TypographyRole::textCaption: break;
  }
  return textCaption();
}

}  // namespace tamberlyne::design
