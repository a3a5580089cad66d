#pragma once
#include <gtkmm.h>

#include <memory>

#include "core/ScopedConnection.h"
#include "design/gtk/RefusalNotice.h"
#include "design/gtk/TamberlyneAppButton.h"
#include "design/gtk/TamberlyneMenuPicker.h"
#include "design/gtk/TamberlyneSpinner.h"
#include "launcher/LauncherForm.h"
#include "launcher/gtk/LauncherSearchField.h"
#include "launcher/gtk/SwitchButton.h"

namespace tamberlyne::launcher::gtk {

// The launcher form: a greeting with the logo, the address card (address, number of tabs), the VPN card (premium
// switch and its status line, VPN switch, VPN and region pickers, the VPN-unavailable text), "Launch", and under it
// why the last launch opened nothing, until the next change the user makes. It shows its LauncherForm's state and
// hands every change to the form's view model; the decisions are the form's. Owns the form. Each time it is mapped
// (shown) the form appears.
class LauncherView : public Gtk::Box {
 public:
  static constexpr int kWidth = 500;  // padding included

  explicit LauncherView(std::unique_ptr<LauncherForm> form);
  ~LauncherView() override;

  LauncherForm& form() { return *form_; }
  // Emitted after the widgets took the form's new state (their size may have changed).
  sigc::signal<void()>& signalRefreshed() { return refreshed_; }

  // The controls, for tests.
  LauncherSearchField& addressField() { return address_; }
  design::gtk::TamberlyneMenuPicker<LauncherTabPreset>& tabsPicker() { return *tabs_; }
  SwitchButton& premiumSwitch() { return premium_; }
  SwitchButton& vpnSwitch() { return vpn_; }
  design::gtk::TamberlyneMenuPicker<proxy::VPNType>* vpnPicker() { return vpnPicker_; }
  Gtk::Label& noVPNText() { return noVPN_; }
  Gtk::Label& poolMissingText() { return poolMissing_; }
  design::gtk::TamberlyneMenuPicker<proxy::RegionType>& regionPicker() { return *region_; }
  Gtk::Box& statusLine() { return statusRow_; }
  design::gtk::TamberlyneSpinner& statusSpinner() { return spinner_; }
  Gtk::Label& statusText() { return statusText_; }
  design::gtk::TamberlyneAppButton& launchButton() { return *launch_; }
  design::gtk::RefusalNotice& launchRefusal() { return refusal_; }

 private:
  Gtk::Widget& header();
  Gtk::Widget& addressCard();
  Gtk::Widget& vpnCard();
  void refresh();
  // A change the user made: an earlier refusal is no longer news.
  void userChanged();

  std::unique_ptr<LauncherForm> form_;
  LauncherSearchField address_;
  design::gtk::TamberlyneMenuPicker<LauncherTabPreset>* tabs_ = nullptr;
  SwitchButton premium_{"Premium Proxy"};
  SwitchButton vpn_{"VPN Status"};
  design::gtk::TamberlyneMenuPicker<proxy::VPNType>* vpnPicker_ = nullptr;  // none without VPNs
  Gtk::Label noVPN_{"—"};
  Gtk::Label poolMissing_{"VPN is unavailable right now. Please check your internet connection and try again."};
  design::gtk::TamberlyneMenuPicker<proxy::RegionType>* region_ = nullptr;
  Gtk::Box statusRow_{Gtk::Orientation::HORIZONTAL, 8};
  design::gtk::TamberlyneSpinner spinner_;
  Gtk::Label statusText_;
  design::gtk::TamberlyneAppButton* launch_ = nullptr;
  design::gtk::RefusalNotice refusal_;
  sigc::signal<void()> refreshed_;
  core::ScopedConnection formConnection_;
};

}  // namespace tamberlyne::launcher::gtk
