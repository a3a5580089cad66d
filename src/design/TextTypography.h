/*
 * Maps each typography role to one fixed token from the type namespace, so every call returns the
 * same size and weight; launcherField, for example, gives the 16-point light style that the
 * text-field provider uses for both field kinds.
 */
#pragma once
#include "design/AppTypography.h"

namespace tamberlyne::design {

// The standard typography: one type token per role.
class TextTypography final : public AppTypography {
 public:
  Typography title1() const override { return type::Title1; }
  Typography textBody1() const override { return type::TextBody1; }
  Typography textBody2() const override { return type::TextBody2; }
  Typography button() const override { return type::Button1; }
  Typography launcherField() const override { return type::LauncherField; }
  Typography heading1() const override { return type::Heading1; }
  Typography heading4() const override { return type::Heading4; }
  Typography textCaption() const override { return type::TextCaption; }
};

}  // namespace tamberlyne::design
