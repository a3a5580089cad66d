#pragma once
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <vector>

#include "browser/TabModel.h"
#include "chrome/Spring.h"
#include "chrome/gtk/FrameTicker.h"
#include "chrome/gtk/ScaleFadeBin.h"
#include "core/ScopedConnection.h"
#include "core/Uuid.h"
#include "design/gtk/TamberlyneTextField.h"

namespace tamberlyne::chrome::gtk {

// The capsule address field of the selected tab: its text is the tab's address text (every keystroke writes it),
// Return loads what the text resolves to, the leading icon tells the page's scheme and a clear button shows while
// the field has focus and text. A click anywhere on the bar, or a new focus token, gives the field focus. The same
// bar follows the selection from tab to tab. The clear button grows in from 0.9 while fading in, and leaves the same
// way. Holds its tab weakly.
class BrowserAddressBarView : public Gtk::Box {
 public:
  BrowserAddressBarView();

  void setTab(const std::shared_ptr<browser::TabModel>& tab);
  // A change to a non-empty token focuses the field; the first token a bar is given is not a change.
  void setFocusToken(const std::optional<core::Uuid>& token);

  void submit();
  void clear();
  bool isFocused() const;
  bool showsClearButton() const;
  const std::string& schemeSymbol() const { return schemeSymbol_; }

  design::gtk::TamberlyneTextField& field() { return field_; }
  Gtk::Entry& entry() { return field_.entry(); }
  Gtk::Button& clearButton() { return clear_; }
  Gtk::Image& schemeIcon() { return schemeIcon_; }
  // The clear button's frame: its scale and fade while it comes and goes.
  const ScaleFadeBin& clearFrame() const { return clearFrame_; }
  bool isAnimating() const { return ticker_.isRunning(); }

 private:
  void refresh();
  // Shows the clear button as far as it has come in.
  void applyClearPresence();

  std::weak_ptr<browser::TabModel> tab_;
  std::optional<std::optional<core::Uuid>> focusToken_;  // none until the first token arrives
  std::string schemeSymbol_;
  design::gtk::TamberlyneTextField field_;
  Gtk::Image schemeIcon_;
  Gtk::Button clear_;
  ScaleFadeBin clearFrame_{clear_};
  SpringValue clearPresence_;
  std::vector<core::ScopedConnection> tabConnections_;
  Glib::RefPtr<Gtk::EventControllerFocus> focus_;
  Glib::RefPtr<Gtk::GestureClick> click_;
  FrameTicker ticker_;
};

}  // namespace tamberlyne::chrome::gtk
