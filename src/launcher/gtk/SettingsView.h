#pragma once
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/KeyValueStoring.h"
#include "core/ScopedConnection.h"
#include "core/SecretStore.h"
#include "design/ThemeManager.h"
#include "design/gtk/TamberlyneAppButton.h"
#include "design/gtk/TamberlyneTextField.h"
#include "launcher/AccountKeySettings.h"
#include "launcher/SettingsViewModel.h"
#include "launcher/gtk/SwitchButton.h"

namespace tamberlyne::launcher::gtk {

// What the settings form needs from the application.
struct SettingsServices {
  design::ThemeManager& themeManager;
  core::KeyValueStoring& preferences;
  core::SecretStore& secrets;
  std::function<void()> refreshPremiumProxies;
};

// The settings form: the "General" card (appearance, blank page, default URL, quit confirmation), the "Premium
// proxies" card (the masked account key), and the "Cancel"/"Save" footer shown only while something is unsaved.
// Escape cancels and Return saves while the footer shows. Owns its models; a new form is built after every commit
// or cancellation on the theme manager, so it always starts from what is stored.
class SettingsView : public Gtk::Box {
 public:
  explicit SettingsView(SettingsServices services);
  ~SettingsView() override;

  SettingsViewModel& viewModel() { return *viewModel_; }
  AccountKeySettings& accountKey() { return *accountKey_; }
  bool hasChanges() const;
  // What the footer's buttons do; Return and Escape do the same while the footer shows.
  void save();
  void cancel();

  // The controls, for tests.
  Gtk::CheckButton& modeButton(SettingsViewModel::Mode mode);
  SwitchButton& blankPageSwitch() { return blankPage_; }
  design::gtk::TamberlyneTextField& defaultURLField() { return *defaultURL_; }
  Gtk::Label& blankPageNote() { return blankNote_; }
  SwitchButton& confirmQuitSwitch() { return confirmQuit_; }
  Gtk::PasswordEntry& accountKeyField() { return keyEntry_; }
  Gtk::Label& accountKeyStatus() { return keyStatus_; }
  Gtk::Box& footer() { return footer_; }
  design::gtk::TamberlyneAppButton& cancelButton() { return *cancel_; }
  design::gtk::TamberlyneAppButton& saveButton() { return *save_; }

 private:
  Gtk::Widget& generalCard();
  Gtk::Widget& premiumCard();
  Gtk::Widget& buildFooter();
  // The key field on or off, and its note, by what the secret store answered.
  void showKeyStore();
  void refresh();

  SettingsServices services_;
  std::unique_ptr<SettingsViewModel> viewModel_;
  std::unique_ptr<AccountKeySettings> accountKey_;
  std::vector<Gtk::CheckButton*> modeButtons_;  // system, light, dark
  SwitchButton blankPage_{"Open blank page"};
  design::gtk::TamberlyneTextField* defaultURL_ = nullptr;
  Gtk::Label blankNote_;
  SwitchButton confirmQuit_{"Confirm before quitting"};
  Gtk::PasswordEntry keyEntry_;
  Gtk::Label keyStatus_;
  Gtk::Box footer_{Gtk::Orientation::VERTICAL};
  design::gtk::TamberlyneAppButton* cancel_ = nullptr;
  design::gtk::TamberlyneAppButton* save_ = nullptr;
  bool refreshing_ = false;
  std::vector<core::ScopedConnection> connections_;
};

}  // namespace tamberlyne::launcher::gtk
