/*
 * Binds an address field to the selected tab's observable address text and animates a clear button
 * in and out with a spring. The constructor sends the field's edits into the tab's addressText and
 * sends Return to submit. setTab subscribes to the tab's observables so that each change calls
 * refresh, which rewrites the text, picks the scheme icon and retargets the spring. The ticker
 * advances the spring each frame, and applyClearPresence maps its value onto the button's
 * visibility, clickability, fade and scale.
 */
#include "chrome/gtk/BrowserAddressBarView.h"

#include <algorithm>

#include "browser/AddressInputResolver.h"
#include "chrome/ToolbarPresentation.h"
#include "design/SymbolIcons.h"

namespace tamberlyne::chrome::gtk {

BrowserAddressBarView::BrowserAddressBarView()
    : Gtk::Box(Gtk::Orientation::HORIZONTAL),
      field_(design::TamberlyneTextFieldType::browserAddress, "Search or enter website"),
      ticker_(*this, [this](double seconds) {
        // The value returned here tells the ticker whether the spring is still moving.
        const bool moving = clearPresence_.advance(seconds);
        applyClearPresence();
        return moving;
      }) {
  add_css_class("tb-address-bar");
  set_hexpand(true);
  set_valign(Gtk::Align::CENTER);
  field_.set_hexpand(true);
  append(field_);

  schemeIcon_.set_pixel_size(16);
  schemeIcon_.set_size_request(18, 18);
  schemeIcon_.add_css_class("tb-address-scheme");
  // The scheme icon sits inside the field as its leading content, so a click on it also reaches
  // the bar's capture gesture.
  field_.setLeading(schemeIcon_);

  clear_.add_css_class("tb-plain-button");
  clear_.add_css_class("tb-address-clear");
  clear_.set_icon_name(design::symbolIconName("xmark.circle.fill"));
  clear_.set_tooltip_text("Clear");
  gtk_accessible_update_property(GTK_ACCESSIBLE(clear_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Clear", -1);
  clear_.set_margin_end(2);
  // The button must not take focus from the entry: the clear button only shows while the field
  // holds focus, so taking focus would start hiding the button under the pointer.
  clear_.set_focus_on_click(false);
  clear_.signal_clicked().connect([this] { clear(); });
  // The frame that wraps the button is added, not the button itself, so the frame's fade and scale
  // apply to the button.
  field_.addTrailing(clearFrame_);

  gtk_accessible_update_property(GTK_ACCESSIBLE(entry().gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Address", -1);
  field_.signalTextEdited().connect([this](const Glib::ustring& text) {
    // The text is written into the tab. The addressText observer installed by setTab then calls
    // refresh, which puts the same text back into the field.
    if (auto tab = tab_.lock()) tab->addressText.set(text);
  });
  entry().signal_activate().connect([this] { submit(); });

  focus_ = Gtk::EventControllerFocus::create();
  // The controller's "leave" comes before its focus flag drops: follow the flag itself.
  focus_->property_contains_focus().signal_changed().connect([this] { refresh(); });
  field_.add_controller(focus_);

  // A click anywhere on the bar, the icon included, focuses the text; the field's own click handling goes on.
  click_ = Gtk::GestureClick::create();
  // The capture phase lets the bar see the press before the entry or the icon handles it.
  click_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  click_->signal_pressed().connect([this](int, double, double) {
    // Focus is only grabbed when the entry lacks it, so a click in an already focused entry leaves
    // the caret and selection to the entry.
    if (!entry().has_focus()) entry().grab_focus_without_selecting();
  });
  add_controller(click_);
  // With no tab yet, this shows empty text, a scheme chosen from no URL, and a clear target of 0.
  refresh();
}

void BrowserAddressBarView::setTab(const std::shared_ptr<browser::TabModel>& tab) {
  if (tab_.lock() == tab) return;
  tab_ = tab;
  // The previous tab's connections are dropped before new ones are made.
  tabConnections_.clear();
  if (tab) {
    // The observed value is ignored: every change refreshes the whole bar.
    auto update = [this](const auto&) { refresh(); };
    tabConnections_.emplace_back(tab->addressText.observe(update));
    tabConnections_.emplace_back(tab->isLoading.observe(update));
    tabConnections_.emplace_back(tab->webViewID.observe(update));
    tabConnections_.emplace_back(tab->title.observe(update));
  }
  refresh();
}

void BrowserAddressBarView::setFocusToken(const std::optional<core::Uuid>& token) {
  // Example: the first call (even with nullopt) only records a baseline. A later call with token A
  // focuses the field. Repeating A does nothing. Passing nullopt is a change, but an empty one, so
  // it does not focus.
  const bool first = !focusToken_.has_value();
  const bool changed = first || *focusToken_ != token;
  focusToken_ = token;
  if (!first && changed && token) {
    // Focus is grabbed now, and again on idle, because a closing menu hands focus back after this
    // call.
    entry().grab_focus();
    // A menu that ran the command gives the focus back to where it was when it closes, after this: take it again.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { entry().grab_focus(); }, *this));
  }
}

void BrowserAddressBarView::submit() {
  auto tab = tab_.lock();
  if (!tab) return;
  // Input that resolves to no URL is ignored, and nothing loads.
  if (auto url = browser::resolveAddressInput(tab->addressText.get())) tab->load(*url);
}

void BrowserAddressBarView::clear() {
  if (auto tab = tab_.lock()) tab->addressText.set("");
}

bool BrowserAddressBarView::isFocused() const { return focus_ && focus_->contains_focus(); }

bool BrowserAddressBarView::showsClearButton() const {
  auto tab = tab_.lock();
  // Without a tab, empty text is passed.
  return chrome::showsClearButton(isFocused(), tab ? tab->addressText.get() : std::string());
}

void BrowserAddressBarView::refresh() {
  auto tab = tab_.lock();
  const std::string text = tab ? tab->addressText.get() : std::string();
  field_.setText(text);
  // The page's URL comes from the tab's web view and is paired with the typed text. Without a tab,
  // there is no URL.
  schemeSymbol_ = std::string(schemeSymbolName(tab ? tab->webView().url() : std::nullopt, text));
  schemeIcon_.set_from_icon_name(design::symbolIconName(schemeSymbol_));
  const double target = showsClearButton() ? 1 : 0;
  // The spring is only retargeted when the target differs, so repeated refreshes do not restart
  // the animation.
  if (clearPresence_.target() != target) {
    clearPresence_.moveTo(target, kClearButtonSpring, ticker_.animates());
    if (clearPresence_.isMoving()) ticker_.start();
  }
  // The current presence is applied at once, so a spring that is not moving still shows its value.
  applyClearPresence();
}

void BrowserAddressBarView::applyClearPresence() {
  // The spring can overshoot, so its value is clamped to 0–1 before use.
  const double presence = std::clamp(clearPresence_.value(), 0.0, 1.0);
  const bool shown = clearPresence_.target() > 0;
  // While it goes it still shows, but takes no clicks; once gone it keeps no space.
  clearFrame_.set_visible(shown || presence > 0);
  clear_.set_can_target(shown);
  clearFrame_.setFade(presence);
  // With e as the entrance scale, a presence of 0 gives e, a presence of 1 gives 1, and a presence
  // of 0.5 gives e + (1 − e) / 2.
  clearFrame_.setScale(kClearButtonEntranceScale + (1 - kClearButtonEntranceScale) * presence);
}

}  // namespace tamberlyne::chrome::gtk
