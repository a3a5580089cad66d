/*
 * Holds a palette's sixteen colours as plain values and answers the AppTheme token methods from
 * them. A palette subclass fills a PaletteValues with designated initialisers, and StoredTheme
 * copies it at construction. Every token override then returns its stored field by value, so no
 * call computes anything. There is no setter, so the colours stay as constructed.
 */
#pragma once
#include "design/AppTheme.h"

namespace tamberlyne::design {

// The sixteen token values of a palette, in token order.
struct PaletteValues {
  // Designated initialisers in the palette files must name these fields in this declaration order,
  // or they do not compile.
  Color surfaceCard, surfaceCardOverlay, surfaceControl, surfaceControlOverlay, textPrimary, textFieldSecondary,
      vpnConnection, strokeCard, strokeControl, divider, accent, accentPressed, accentDisabled, badgeBackground,
      badgeText, danger;
  // Defaulted equality compares all sixteen colours field by field, so two palettes can be
  // compared as wholes.
  bool operator==(const PaletteValues&) const = default;
};

// An immutable palette answering its tokens from stored values; the light and dark palettes are made of it.
class StoredTheme : public AppTheme {
 public:
  // Copies the values. Being explicit, a PaletteValues never turns into a theme implicitly.
  explicit StoredTheme(const PaletteValues& values) : values_(values) {}

  Color surfaceCard() const override { return values_.surfaceCard; }
  Color surfaceCardOverlay() const override { return values_.surfaceCardOverlay; }
  Color surfaceControl() const override { return values_.surfaceControl; }
  Color surfaceControlOverlay() const override { return values_.surfaceControlOverlay; }
  Color textPrimary() const override { return values_.textPrimary; }
  Color textFieldSecondary() const override { return values_.textFieldSecondary; }
  Color vpnConnection() const override { return values_.vpnConnection; }
  Color strokeCard() const override { return values_.strokeCard; }
  Color strokeControl() const override { return values_.strokeControl; }
  Color divider() const override { return values_.divider; }
  Color accent() const override { return values_.accent; }
  Color accentPressed() const override { return values_.accentPressed; }
  Color accentDisabled() const override { return values_.accentDisabled; }
  Color badgeBackground() const override { return values_.badgeBackground; }
  Color badgeText() const override { return values_.badgeText; }
  Color danger() const override { return values_.danger; }

  // The stored values as one struct, returned by reference and valid as long as this theme lives.
  const PaletteValues& values() const { return values_; }

 private:
  PaletteValues values_;
};

}  // namespace tamberlyne::design
