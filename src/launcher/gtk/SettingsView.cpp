/*
 * Builds the settings form: a scrolling column of two cards above a footer. Drafts live in
 * SettingsViewModel (appearance, start page, quit confirmation) and in AccountKeySettings (the
 * key). Widgets write into these drafts. Each draft's observer calls refresh, which copies every
 * draft back into the widgets, shows the footer only while either model has changes, and enables
 * Save by canSave. refreshing_ is set during refresh so that the radio and key-entry handlers
 * ignore changes refresh itself makes. save commits the key first and stops there if the keyring
 * refuses it.
 */
#include "launcher/gtk/SettingsView.h"

#include "core/ExceptionBoundary.h"
#include "design/AppTypography.h"
#include "design/StyleSheet.h"
#include "design/gtk/CardContainer.h"
#include "design/gtk/TamberlyneDivider.h"
#include "launcher/LauncherStartURLPreferences.h"
#include "launcher/gtk/Accessibility.h"

namespace tamberlyne::launcher::gtk {
namespace {

using design::TypographyRole;
using Mode = SettingsViewModel::Mode;
constexpr int kRowSpacing = 8;

// A plain-text label held at the start edge, with a colour class and the role's font class.
Gtk::Label& text(const Glib::ustring& content, const char* colour, TypographyRole role) {
  auto* label = Gtk::make_managed<Gtk::Label>(content);
  label->set_use_markup(false);
  label->set_halign(Gtk::Align::START);
  label->set_xalign(0);
  label->add_css_class(colour);
  label->add_css_class(design::StyleSheet::fontClass(role));
  return *label;
}

void caption(Gtk::Label& label) {
  label.set_use_markup(false);
  label.set_wrap(true);
  label.set_xalign(0);
  label.set_hexpand(true);
  label.add_css_class("tb-text-secondary");
  label.add_css_class(design::StyleSheet::fontClass(TypographyRole::textCaption));
}

Gtk::Box& column(int spacing) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
  box->set_hexpand(true);
  return *box;
}

// A label, a flexible space and a switch.
Gtk::Box& switchRow(const Glib::ustring& label, Gtk::Widget& control) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing);
  box->set_valign(Gtk::Align::CENTER);
  box->append(text(label, "tb-text-primary", TypographyRole::textBody1));
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  box->append(*space);
  box->append(control);
  return *box;
}

Gtk::Widget& divider() { return *Gtk::make_managed<design::gtk::TamberlyneDivider>(1, 0, 0); }

// A heading above a card that holds content, 14 pixels apart.
Gtk::Widget& section(const Glib::ustring& heading, Gtk::Widget& content) {
  auto& box = column(14);
  box.append(text(heading, "tb-text-primary", TypographyRole::heading4));
  auto* card = Gtk::make_managed<design::gtk::CardContainer>(20);
  card->setContent(content);
  box.append(*card);
  return box;
}

}  // namespace

SettingsView::SettingsView(SettingsServices services)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), services_(std::move(services)),
      viewModel_(std::make_unique<SettingsViewModel>(services_.themeManager, services_.preferences)),
      accountKey_(std::make_unique<AccountKeySettings>(services_.secrets, services_.refreshPremiumProxies)) {
  add_css_class("tb-settings-form");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Only vertical scrolling; the cards wrap to the window's width.
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_overlay_scrolling(false);  // indicators always shown
  scroller->set_vexpand(true);
  auto& content = column(18);
  content.set_margin(20);
  content.append(section("General", generalCard()));
  content.append(section("Premium proxies", premiumCard()));
  scroller->set_child(content);
  append(*scroller);
  append(buildFooter());

  // Escape cancels and Return saves, wherever the focus is in the window, while there is something to save.
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::MANAGED);
  shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                                Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                                  // Returning false when nothing is unsaved leaves
                                                  // Escape unhandled, free for other handlers.
                                                  if (!hasChanges()) return false;
                                                  cancel();
                                                  return true;
                                                })));
  auto onReturn = Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
    if (!hasChanges()) return false;
    save();
    return true;
  });
  shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Return), onReturn));
  // The keypad's Enter shares Return's action.
  shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_KP_Enter), onReturn));
  add_controller(shortcuts);

  // The new value is ignored; refresh reads every draft anyway.
  auto onChange = [this](const auto&) { refresh(); };
  connections_.emplace_back(viewModel_->draftMode.observe([this](const Mode& mode) {
    // The mode draft also goes to previewDraftMode before the refresh, and not only to the
    // widgets.
    viewModel_->previewDraftMode(mode);
    refresh();
  }));
  connections_.emplace_back(viewModel_->draftDefaultURL.observe(onChange));
  connections_.emplace_back(viewModel_->draftOpenBlankPage.observe(onChange));
  connections_.emplace_back(viewModel_->draftConfirmBeforeQuit.observe(onChange));
  connections_.emplace_back(accountKey_->draftKey.observe(onChange));
  // The stored key arrives after the window opens; the store's answer may also turn the field off.
  connections_.emplace_back(accountKey_->storeState.observe([this](const auto&) {
    showKeyStore();
    refresh();
  }));
  // Runs after the observers are connected, and after generalCard and buildFooter have set
  // defaultURL_ and save_, which refresh dereferences.
  refresh();
}

SettingsView::~SettingsView() = default;

Gtk::Widget& SettingsView::generalCard() {
  auto& card = column(18);

  auto& appearance = column(12);
  appearance.append(text("Appearance", "tb-text-primary", TypographyRole::textBody1));
  auto& radios = column(6);
  Gtk::CheckButton* first = nullptr;
  // Created in the order system, light, dark, which is the 0, 1, 2 indexing that modeButton relies
  // on.
  for (const auto& [mode, title] : {std::pair{Mode::system, "System"}, {Mode::light, "Light"}, {Mode::dark, "Dark"}}) {
    auto* radio = Gtk::make_managed<Gtk::CheckButton>(title);
    radio->add_css_class("tb-text-primary");
    // The first button anchors the group and the others join it, so only one is active at a time.
    if (first) radio->set_group(*first);
    else first = radio;
    // Both the button turned on and the one turned off report a toggle: only the first one chooses.
    radio->signal_toggled().connect([this, radio, mode = mode] {
      if (!refreshing_ && radio->get_active()) viewModel_->draftMode.set(mode);
    });
    modeButtons_.push_back(radio);
    radios.append(*radio);
  }
  appearance.append(radios);
  card.append(appearance);
  card.append(divider());

  auto& startPage = column(14);
  blankPage_.signalToggled().connect([this](bool on) {
    viewModel_->draftOpenBlankPage.set(on);
    // Turning the blank page on also points the default URL draft at kBlankPage. Turning it off
    // leaves the URL as it was.
    if (on) viewModel_->draftDefaultURL.set(LauncherStartURLPreferences::kBlankPage);
  });
  startPage.append(switchRow("Open blank page", blankPage_));
  defaultURL_ = Gtk::make_managed<design::gtk::TamberlyneTextField>(design::TamberlyneTextFieldType::launcherAddress,
                                                                     "about:blank", Glib::ustring("Default URL"), 6);
  setAccessibleName(defaultURL_->entry(), "Default URL");
  defaultURL_->signalTextEdited().connect(
      [this](const Glib::ustring& value) { viewModel_->draftDefaultURL.set(value.raw()); });
  // save checks hasChanges itself, so Return with nothing unsaved does nothing.
  defaultURL_->entry().signal_activate().connect([this] { save(); });
  startPage.append(*defaultURL_);
  blankNote_.set_text(std::string("Launcher will start with ") + LauncherStartURLPreferences::kBlankPage +
                      ". You can still change the address on the launcher.");
  caption(blankNote_);
  startPage.append(blankNote_);
  card.append(startPage);
  card.append(divider());

  auto& quit = column(8);
  confirmQuit_.signalToggled().connect([this](bool on) { viewModel_->draftConfirmBeforeQuit.set(on); });
  quit.append(switchRow("Confirm before quitting", confirmQuit_));
  auto& help = text(
      "When enabled, Tamberlyne asks for confirmation before quitting (Ctrl+Q, closing the last tab, or closing "
      "the last window).",
      "tb-text-secondary", TypographyRole::textCaption);
  help.set_wrap(true);
  help.set_hexpand(true);
  quit.append(help);
  card.append(quit);
  return card;
}

Gtk::Widget& SettingsView::premiumCard() {
  auto& card = column(6);
  card.append(text("Account key", "tb-text-primary", TypographyRole::textBody1));
  keyEntry_.set_show_peek_icon(true);
  keyEntry_.set_hexpand(true);
  keyEntry_.add_css_class("tb-account-key");
  setAccessibleName(keyEntry_, "Account key");
  // The entry starts from the draft key; later key drafts arrive through refresh.
  keyEntry_.set_text(accountKey_->draftKey.get());
  keyEntry_.property_text().signal_changed().connect([this] {
    if (!refreshing_) accountKey_->draftKey.set(keyEntry_.get_text().raw());
  });
  // Return in the field saves (gtkmm has no wrapper for this entry's "activate").
  g_signal_connect(keyEntry_.gobj(), "activate",
                   G_CALLBACK(core::guardedCallback(
                       [](GtkPasswordEntry*, gpointer view) { static_cast<SettingsView*>(view)->save(); })),
                   this);
  card.append(keyEntry_);
  caption(keyStatus_);
  showKeyStore();
  card.append(keyStatus_);
  return card;
}

void SettingsView::showKeyStore() {
  // The store's answer decides both whether the field takes input and which note is shown.
  const bool available = accountKey_->isAvailable();
  keyEntry_.set_sensitive(available);
  if (available) {
    keyStatus_.set_text("Kept in your desktop's keyring. Saving loads the premium proxies for this key; an empty key "
                        "removes it.");
  } else {
    keyStatus_.set_text("The desktop keyring (Secret Service) is not running, so the account key cannot be kept. "
                        "Start a keyring such as GNOME Keyring and open Settings again.");
  }
}

Gtk::Widget& SettingsView::buildFooter() {
  footer_.append(divider());
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  buttons->set_margin_start(20);
  buttons->set_margin_end(20);
  buttons->set_margin_top(14);
  buttons->set_margin_bottom(14);
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  buttons->append(*space);
  using ButtonType = design::gtk::TamberlyneAppButton::ButtonType;
  cancel_ = Gtk::make_managed<design::gtk::TamberlyneAppButton>("Cancel", ButtonType::secondaryLarge,
                                                                design::CustomWidth::fixed(100), 38, false,
                                                                [this] { cancel(); });
  save_ = Gtk::make_managed<design::gtk::TamberlyneAppButton>("Save", ButtonType::primaryLarge,
                                                              design::CustomWidth::fixed(100), 38, false,
                                                              [this] { save(); });
  buttons->append(*cancel_);
  buttons->append(*save_);
  footer_.append(*buttons);
  return footer_;
}

bool SettingsView::hasChanges() const { return viewModel_->hasChanges() || accountKey_->hasChanges(); }

void SettingsView::save() {
  // Does nothing when nothing is unsaved or the view model cannot save. refresh disables Save in
  // the second case too.
  if (!hasChanges() || !viewModel_->canSave()) return;
  // The key goes first. If the keyring refuses it, the settings are left unsaved as well, and the
  // failure note stays until showKeyStore runs again.
  if (accountKey_->hasChanges() && !accountKey_->save()) {
    // Nothing else is saved either, so the footer still offers both choices.
    keyStatus_.set_text("The account key could not be kept: the desktop keyring did not accept it.");
    return;
  }
  // Committing the appearance rebuilds the whole form, on idle, from what is now stored.
  if (viewModel_->hasChanges()) viewModel_->saveSettings();
  // Runs on this form even when saving has scheduled a new one.
  refresh();
}

void SettingsView::cancel() {
  // The final refresh re-reads both drafts, whatever the models reported while cancelling.
  accountKey_->cancel();
  viewModel_->cancelChanges();
  refresh();
}

// Any value outside the three cases falls through to dark's button.
Gtk::CheckButton& SettingsView::modeButton(Mode mode) {
  switch (mode) {
    case Mode::system: return *modeButtons_[0];
    case Mode::light: return *modeButtons_[1];
    case Mode::dark: break;
  }
  return *modeButtons_[2];
}

void SettingsView::refresh() {
  refreshing_ = true;
  const auto& vm = *viewModel_;
  // Turning on the draft's radio turns the others off. Their toggles fire while refreshing_ is
  // set, so they write nothing back.
  modeButton(vm.draftMode.get()).set_active(true);
  const bool blank = vm.draftOpenBlankPage.get();
  blankPage_.show(blank, false);
  // Rewriting only a differing URL leaves the text the user is typing alone.
  if (defaultURL_->text().raw() != vm.draftDefaultURL.get()) defaultURL_->setText(vm.draftDefaultURL.get());
  defaultURL_->set_sensitive(!blank);
  // While the blank page is on, the URL field is locked and dimmed to 55% opacity.
  defaultURL_->set_opacity(blank ? 0.55 : 1.0);
  blankNote_.set_visible(blank);
  confirmQuit_.show(vm.draftConfirmBeforeQuit.get(), false);
  // Same check as for the URL; refreshing_ keeps this set_text from being written back as a new
  // draft.
  if (keyEntry_.get_text().raw() != accountKey_->draftKey.get()) keyEntry_.set_text(accountKey_->draftKey.get());
  // The footer, and with it both buttons, shows only while either model has unsaved changes.
  footer_.set_visible(hasChanges());
  save_->setDisabled(!vm.canSave());
  refreshing_ = false;
}

}  // namespace tamberlyne::launcher::gtk
