#include "design/StyleSheet.h"

#include <sstream>
#include <string>
#include <utility>

#include "design/IconTileLook.h"
#include "design/TamberlyneButtonStyle.h"
#include "design/ThemeTextFieldStyleProvider.h"
#include "design/WindowGradient.h"

namespace tamberlyne::design {

namespace {

using ButtonType = TamberlyneButtonStyle::ButtonType;

std::string font(const Typography& t) {
  std::ostringstream out;
  out << "font-size: " << t.size << "px; font-weight: " << cssFontWeight(t.weight) << ";";
  return out.str();
}

std::string buttonColors(const TamberlyneButtonStyle::Look& look) {
  return "background-color: " + look.background.css() + "; color: " + look.title.css() +
         "; border-color: " + look.border.css() + ";";
}

const char* buttonClass(ButtonType type) {
  switch (type) {
    case ButtonType::primaryLarge: return "tb-btn-primary";
    case ButtonType::secondaryLarge: return "tb-btn-secondary";
    case ButtonType::destructivePrimaryLarge: break;
  }
  return "tb-btn-destructive";
}

class Writer {
 public:
  void rule(const std::string& selector, const std::string& declarations) {
    out_ << selector << " { " << declarations << " }\n";
  }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// Rules that depend on the palette, written once per root class, and once without one (empty `root`) for widgets
// outside any themed root, which take the light palette. Every scoped rule is more specific than its unscoped twin.
void writePalette(Writer& w, const std::string& root, const AppTheme& theme, const AppTypography& typography,
                  bool dark) {
  const std::string s = root.empty() ? "" : "." + root + " ";
  const auto& g = windowBackgroundGradient(dark).stops;
  // From the top-leading corner to the bottom-trailing one: right to left, from the top right.
  const std::string stops = g[0].css() + ", " + g[1].css() + ", " + g[2].css() + ");";
  for (const auto& [direction, corner] : {std::pair<std::string, std::string>{"", "bottom right"},
                                          std::pair<std::string, std::string>{":dir(rtl)", "bottom left"}}) {
    w.rule(root.empty() ? ".tb-window-gradient" + direction
                        : "window." + std::string(StyleSheet::kBrandedClass) + "." + root + direction + ", " + s +
                              ".tb-window-gradient" + direction + ", ." + root + ".tb-window-gradient" + direction,
           "background-image: linear-gradient(to " + corner + ", " + stops);
  }

  w.rule(s + ".tb-text-primary", "color: " + theme.textPrimary().css() + ";");
  w.rule(s + ".tb-text-secondary", "color: " + theme.textFieldSecondary().css() + ";");
  w.rule(s + ".tb-text-danger", "color: " + theme.danger().css() + ";");
  w.rule(s + ".tb-text-connection", "color: " + theme.vpnConnection().css() + ";");

  for (const auto type : {ButtonType::primaryLarge, ButtonType::secondaryLarge, ButtonType::destructivePrimaryLarge}) {
    const auto values = TamberlyneButtonStyle::resolvedStyle(type, theme, typography);
    const std::string b = s + "button.tb-btn." + buttonClass(type);
    // A button disabled by an ancestor keeps its normal colours; only its own flag shows the disabled look.
    w.rule(b + ", " + b + ":hover, " + b + ":disabled", buttonColors(TamberlyneButtonStyle::look(values, false, false)));
    w.rule(b + ":active", buttonColors(TamberlyneButtonStyle::look(values, false, true)));
    w.rule(b + ".tb-own-disabled", buttonColors(TamberlyneButtonStyle::look(values, true, false)));
  }

  const ThemeTextFieldStyleProvider provider;
  for (const auto type : {TamberlyneTextFieldType::launcherAddress, TamberlyneTextFieldType::browserAddress}) {
    const auto style = provider.style(type, typography, theme);
    const std::string f =
        s + ".tb-field" + (type == TamberlyneTextFieldType::launcherAddress ? ".tb-field-launcher" : ".tb-field-browser");
    w.rule(f, "background-color: " + style.backgroundColor.css() + "; border-color: " + style.borderColor.css() + ";");
    w.rule(f + ":focus-within", "border-color: " + style.borderHighlightedColor.css() + ";");
    // Disabled wins over focus: written after it.
    w.rule(f + ":disabled", "background-color: " + style.backgroundDisabledColor.css() +
                                "; border-color: " + style.borderDisabledColor.css() + ";");
    w.rule(f + " entry, " + f + " entry > text", "color: " + style.textColor.css() + ";");
    w.rule(f + " entry:disabled, " + f + " entry > text:disabled", "color: " + style.textDisabledColor.css() + ";");
    w.rule(f + " entry > text > placeholder", "color: " + style.placeholderColor.css() + ";");
  }
  w.rule(s + ".tb-field-title", "color: " + theme.textPrimary().css() + ";");

  const std::string card = "background-color: " + theme.surfaceCard().css() + "; border-color: " +
                           theme.strokeCard().css() + ";";
  w.rule(s + ".tb-card, " + s + ".tb-alert-card", card);

  w.rule(s + ".tb-picker, " + s + ".tb-picker label", "color: " + theme.textPrimary().css() + ";");
  w.rule(s + ".tb-logo-title", "color: " + theme.textPrimary().css() + ";");
  w.rule(s + ".tb-logo-subtitle", "color: " + theme.textFieldSecondary().css() + ";");
  w.rule(s + ".tb-divider", "background-color: " + theme.divider().css() + ";");
  w.rule(s + ".tb-connection-badge", "background-color: " + theme.surfaceControl().css() + "; border-color: " +
                                         theme.strokeControl().css() + ";");
  w.rule(s + ".tb-address-bar .tb-field-browser", "outline-color: " + theme.strokeControl().withOpacity(0.65).css() + ";");
  w.rule(s + ".tb-address-bar:hover .tb-field-browser",
         "outline-color: " + theme.strokeControl().withOpacity(0.9).css() + ";");
  // The address bar's symbols are the palette's text colour, not the stock theme's, so a previewed palette shows them.
  w.rule(s + ".tb-address-scheme", "color: " + theme.textPrimary().withOpacity(0.8).css() + ";");
  w.rule(s + "button.tb-address-clear", "color: " + theme.textPrimary().withOpacity(0.45).css() + ";");
  w.rule(s + "popover.tb-popover-card > contents, " + s + "popover.tb-popover-card > arrow",
         "background-color: " + theme.surfaceCard().css() + ";");

  const auto rest = IconTileLook::make(theme, false);
  const auto hover = IconTileLook::make(theme, true);
  w.rule(s + ".tb-icon-tile", "color: " + rest.symbol.css() + "; background-color: " + rest.fill.css() +
                                  "; border-color: " + rest.outline.css() + ";");
  w.rule(s + ".tb-icon-tile:hover", "background-color: " + hover.fill.css() + "; border-color: " +
                                        hover.outline.css() + ";");
}

}  // namespace

std::string StyleSheet::fontClass(TypographyRole role) { return "tb-font-" + std::string(toString(role)); }

std::string StyleSheet::generate(const AppTheme& light, const AppTheme& dark, const AppTypography& typography) {
  Writer w;
  for (const auto role : kAllTypographyRoles) w.rule("." + fontClass(role), font(typography.style(role)));

  // Branded windows let the gradient show through a header bar that asks for it.
  w.rule("window.tb-branded headerbar.tb-titlebar-clear",
         "background: none; box-shadow: none; border-color: transparent;");
  // A header bar spanned by its title widget (the browser window's tab strip, with the window buttons at its ends):
  // no padding or spacing of its own around it.
  w.rule("headerbar.tb-titlebar-spanned", "padding: 0;");
  w.rule("headerbar.tb-titlebar-spanned > windowhandle > box", "border-spacing: 0;");

  // Buttons: our look replaces the stock one entirely, in every state.
  w.rule("button.tb-btn",
         "padding: 0; margin: 0; min-height: 0; min-width: 0; border-style: solid; border-width: 0; "
         "background-image: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; filter: none; "
         "opacity: 1; transition: none; " + font(typography.button()));
  w.rule("button.tb-btn label", "color: inherit; filter: none; opacity: 1;");
  w.rule("button.tb-btn-primary, button.tb-btn-secondary", "border-radius: 9999px;");
  w.rule("button.tb-btn-secondary", "border-width: 1px;");
  w.rule("button.tb-btn-destructive", "border-radius: 0;");
  w.rule("button.tb-btn.tb-own-disabled", "opacity: 0.6;");
  // A switch hosted in a button for focus and accessibility: the button itself draws nothing but the focus ring.
  w.rule("button.tb-switch-button, button.tb-switch-button:hover, button.tb-switch-button:active, "
         "button.tb-switch-button:disabled",
         "padding: 0; min-width: 0; min-height: 0; background: none; border: none; box-shadow: none; "
         "border-radius: 14px;");

  // Plain buttons: no bezel or background of their own; their content draws everything.
  // A disabled plain button is not dimmed: its content says what it means.
  const std::string plain = "padding: 0; margin: 0; min-height: 0; min-width: 0; border: none; background: none; "
                            "box-shadow: none; outline-width: 0; opacity: 1; filter: none;";
  w.rule("button.tb-plain-button, button.tb-plain-button:hover, button.tb-plain-button:active, "
         "button.tb-plain-button:checked, button.tb-plain-button:disabled",
         plain);
  w.rule("menubutton.tb-plain-button > button, menubutton.tb-plain-button > button:hover, "
         "menubutton.tb-plain-button > button:active, menubutton.tb-plain-button > button:checked, "
         "menubutton.tb-plain-button > button:disabled, menubutton.tb-plain-button:disabled",
         plain);

  // The browser window's chrome.
  w.rule(".tb-scrim", "background-color: " + Color::black().withOpacity(kScrimOpacity).css() + ";");
  w.rule(".tb-connection-badge", "border-style: solid; border-width: 1px; border-radius: 10px; padding: 0 10px;");
  w.rule(".tb-address-bar .tb-field-browser",
         "outline-style: solid; outline-width: 1px; outline-offset: -1px; "
         "transition: outline-color 120ms ease-in-out;");
  // A popover whose content makes the card's padding itself: the toolkit's own padding would widen the card as
  // drawn. Its one-pixel outline (joined by the arrow's) stays, so the card stands out on any page; the content
  // leaves room for it.
  w.rule("popover.tb-popover-card > contents", "padding: 0; border-width: 1px;");
  w.rule(".tb-popover-heading", "font-size: 13px; font-weight: 600;");
  w.rule(".tb-tab-pill-title", "font-size: 12px; font-weight: 500;");
  w.rule(".tb-tabular-digits", "font-feature-settings: \"tnum\";");

  // Text fields: the row draws fill and outline; the entry inside has no frame of its own.
  w.rule(".tb-field", "border-style: solid; border-width: 1px; padding: 0 8px;");
  w.rule(".tb-field-launcher", "border-radius: 14px;");
  w.rule(".tb-field-browser", "border-radius: 9999px;");
  w.rule(".tb-field entry, .tb-field entry:focus-within, .tb-field entry:disabled",
         "background: none; border: none; box-shadow: none; outline-style: none; outline-width: 0; "
         "min-height: 0; padding: 0; margin: 0; " + font(typography.launcherField()));
  w.rule(".tb-field-title", font(typography.textBody1()));

  w.rule(".tb-card", "border-style: solid; border-width: 1px; border-radius: 22px; "
                     "box-shadow: 0 8px 30px rgba(0,0,0,0.12);");
  w.rule(".tb-alert-card", "padding: 28px; border-style: solid; border-width: 1px; border-radius: 22px; "
                           "box-shadow: 0 8px 30px rgba(0,0,0,0.12);");

  w.rule(".tb-picker:disabled", "opacity: 0.6;");
  w.rule(".tb-logo-title", "font-size: 16px; font-weight: 700;");
  w.rule(".tb-logo-subtitle", "font-size: 11px; font-weight: 400;");

  w.rule(".tb-icon-tile",
         "border-style: solid; border-width: 1px; border-radius: 8px; "
         "transition: background-color 120ms ease-in-out, border-color 120ms ease-in-out;");
  w.rule(".tb-icon-tile image", "-gtk-icon-size: 14px; font-weight: 600;");

  writePalette(w, "", light, typography, false);
  writePalette(w, std::string(kLightClass), light, typography, false);
  writePalette(w, std::string(kDarkClass), dark, typography, true);
  return w.text();
}

}  // namespace tamberlyne::design
