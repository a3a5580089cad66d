/*
 * Builds the banner that slides down at the top centre of the tab area and keeps its text in step
 * with the window state's refusal reason.
 */
#include "browser/gtk/TabRefusalBanner.h"

namespace tamberlyne::browser::gtk {

TabRefusalBanner::TabRefusalBanner(const std::shared_ptr<BrowserWindowState>& state) {
  add_css_class("tb-refusal-banner");
  set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
  set_valign(Gtk::Align::START);
  set_halign(Gtk::Align::CENTER);
  card().set_margin_top(12);
  card().set_margin_start(14);
  card().set_margin_end(14);
  reasonConnection_ = state->tabRefusalReason.observe([this](const auto& reason) { say(reason); });
  // Shows the reason already held at construction, not only the ones set later.
  say(state->tabRefusalReason.get());
}

}  // namespace tamberlyne::browser::gtk
