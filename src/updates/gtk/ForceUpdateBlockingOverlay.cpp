/*
 * Builds a full-window overlay with a click-swallowing scrim as the base child and a centred card
 * stacked over it. The card holds an icon, a title and a message, two version lines and three
 * buttons. Each observed field of the gate calls refresh, which reads the whole gate again to set
 * visibility, the version texts and whether the manual-download button shows. The button handlers
 * start a check through the gate's updater controller, open the manual download through the gate,
 * or request termination with the quit confirmation skipped once.
 */
#include "updates/gtk/ForceUpdateBlockingOverlay.h"

#include "core/ApplicationTermination.h"
#include "core/QuitConfirmation.h"
#include "design/AppTypography.h"
#include "design/StyleSheet.h"
#include "design/SymbolIcons.h"
#include "updates/ForceUpdateOverlayTexts.h"

namespace tamberlyne::updates::gtk {
namespace {

using ButtonType = design::TamberlyneButtonStyle::ButtonType;

// Gives a card label its font class from the typography role, a colour class, and centred
// wrapping.
void centredText(Gtk::Label& label, const char* text, design::TypographyRole role, const char* colourClass) {
  label.set_text(text);
  label.add_css_class(design::StyleSheet::fontClass(role));
  label.add_css_class(colourClass);
  label.set_wrap(true);
  // With WORD_CHAR, Pango breaks inside a word only when that word alone is wider than the line,
  // so long unbroken strings still fit.
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_justify(Gtk::Justification::CENTER);
  label.set_max_width_chars(1);  // wrap at the card's width
  label.set_hexpand(true);
}

}  // namespace

ForceUpdateBlockingOverlay::ForceUpdateBlockingOverlay(ForceUpdateGate& gate)
    : gate_(gate),
      updateNow_("Update Now", ButtonType::primaryLarge, design::CustomWidth::full(), 38, false, [this] { updateNow(); }),
      download_("Download manually", ButtonType::secondaryLarge, design::CustomWidth::full(), 38, false,
                [this] { downloadManually(); }),
      quit_("Quit Tamberlyne", ButtonType::destructivePrimaryLarge, design::CustomWidth::full(), 38, false,
            [this] { quit(); }) {
  add_css_class("tb-force-update-overlay");
  set_hexpand(true);
  set_vexpand(true);

  // The scrim fills the window and swallows clicks: nothing beneath it can be hit.
  scrim_.add_css_class("tb-scrim");
  scrim_.set_hexpand(true);
  scrim_.set_vexpand(true);
  auto swallow = Gtk::GestureClick::create();
  // Claiming the sequence on press stops the click from being delivered any further.
  swallow->signal_pressed().connect([swallow](int, double, double) {
    swallow->set_state(Gtk::EventSequenceState::CLAIMED);
  });
  scrim_.add_controller(swallow);
  set_child(scrim_);

  icon_.set_from_icon_name(design::symbolIconName("exclamationmark.triangle.fill"));
  icon_.set_pixel_size(38);
  icon_.add_css_class("tb-text-danger");
  // Hides the icon from assistive technologies through the C accessibility API, because gtkmm's
  // wrapper is not used here.
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon_.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);

  centredText(title_, ForceUpdateOverlayTexts::kTitle, design::TypographyRole::title1, "tb-text-primary");
  centredText(message_, ForceUpdateOverlayTexts::kMessage, design::TypographyRole::textBody1, "tb-text-secondary");
  texts_.append(title_);
  texts_.append(message_);

  // Both version lines share one style. Tabular digits keep their numbers aligned, and xalign 0
  // sets them flush left.
  for (auto* line : {&current_, &required_}) {
    line->add_css_class(design::StyleSheet::fontClass(design::TypographyRole::textBody2));
    line->add_css_class("tb-text-secondary");
    line->add_css_class("tb-tabular-digits");
    line->set_opacity(0.85);
    line->set_xalign(0);
    line->set_selectable(false);
    versions_.append(*line);
  }
  versions_.set_margin_top(4);
  versions_.set_hexpand(true);

  buttons_.set_margin_top(4);
  // The quit button gets extra space on top of the buttons box's 12 px spacing, which sets it
  // apart from the two update buttons.
  quit_.set_margin_top(4);
  buttons_.append(updateNow_);
  buttons_.append(download_);
  buttons_.append(quit_);

  content_.append(icon_);
  content_.append(texts_);
  content_.append(versions_);
  content_.append(buttons_);
  card_.setContent(content_);
  card_.set_halign(Gtk::Align::CENTER);
  card_.set_valign(Gtk::Align::CENTER);
  add_overlay(card_);

  // One generic lambda serves every property, whatever its value type, because refresh ignores the
  // value and reads the gate again.
  auto update = [this](const auto&) { refresh(); };
  connections_.emplace_back(gate_.isBlocking.observe(update));
  connections_.emplace_back(gate_.currentMarketing.observe(update));
  connections_.emplace_back(gate_.currentBuild.observe(update));
  connections_.emplace_back(gate_.requiredMarketing.observe(update));
  connections_.emplace_back(gate_.requiredBuild.observe(update));
  connections_.emplace_back(gate_.manualDownloadURL.observe(update));
  // Runs once now, so the overlay matches the gate before any change is observed.
  refresh();
}

void ForceUpdateBlockingOverlay::refresh() {
  // The overlay's own visibility follows isBlocking, so it shows nothing while the gate is down.
  set_visible(gate_.isBlocking.get());
  current_.set_text(ForceUpdateOverlayTexts::currentLine(gate_));
  required_.set_text(ForceUpdateOverlayTexts::requiredLine(gate_));
  download_.set_visible(ForceUpdateOverlayTexts::showsManualDownload(gate_));
}

// A check the user starts: it ends in an answer on every path, also when the updater is gone.
void ForceUpdateBlockingOverlay::updateNow() {
  // The controller is held weakly. Once it has expired, lock() yields null and the gate is told
  // instead, so the press still produces an answer.
  if (auto updater = gate_.updaterController.lock()) {
    updater->checkForUpdates();
  } else {
    gate_.reportUpdaterGone();
  }
}

void ForceUpdateBlockingOverlay::downloadManually() { gate_.openManualDownload(); }

void ForceUpdateBlockingOverlay::quit() {
  // Set before the request, so the termination path finds the flag already raised and skips its
  // confirmation once.
  core::skipQuitConfirmationOnce() = true;
  core::requestApplicationTerminate();
}

}  // namespace tamberlyne::updates::gtk
