/*
 * Declares the typography roles, an array listing all of them for iteration, their text names and
 * the abstract AppTypography, whose implementations give one Typography per role and whose style()
 * picks the accessor for a role.
 */
#pragma once
#include <array>
#include <string_view>

#include "design/Typography.h"

namespace tamberlyne::design {

// The typography roles views take their text styles from.
enum class TypographyRole { title1, textBody1, textBody2, button, launcherField, heading1, heading4, textCaption };

// Lists the roles in declaration order; a role added to the enum appears here only when added by
// hand, and likewise in the switches of toString and style.
inline constexpr std::array kAllTypographyRoles{
    TypographyRole::title1,        TypographyRole::textBody1, TypographyRole::textBody2, TypographyRole::button,
    TypographyRole::launcherField, TypographyRole::heading1,  TypographyRole::heading4,  TypographyRole::textCaption};

// The enumerator's own name as text, such as "launcherField".
std::string_view toString(TypographyRole role);

// A set of typography roles.
class AppTypography {
 public:
  virtual ~AppTypography() = default;
  virtual Typography title1() const = 0;
  virtual Typography textBody1() const = 0;
  virtual Typography textBody2() const = 0;
  virtual Typography button() const = 0;
  virtual Typography launcherField() const = 0;
  virtual Typography heading1() const = 0;
  virtual Typography heading4() const = 0;
  virtual Typography textCaption() const = 0;

  // The style of `role`.
  Typography style(TypographyRole role) const;
};

}  // namespace tamberlyne::design
