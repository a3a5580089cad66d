#pragma once
#include <gtkmm.h>

#include <functional>

#include "design/CustomWidth.h"
#include "design/TamberlyneButtonStyle.h"

namespace tamberlyne::design::gtk {

// The themed large text button: a filled primary capsule, an outlined secondary capsule or a text-only
// destructive button, `height` high and as wide as `width` says. The title is plain text and wraps when it does not
// fit a fixed width (a title that then needs more lines than `height` holds makes the button taller rather than
// cutting text off). The whole rectangle is clickable. Colours come from the window's palette.
//
// Disabled look: only the button's own flag (`setDisabled`) dims it to 0.6 with the disabled colours; a button
// inside a disabled container stops reacting but keeps its normal colours.
class TamberlyneAppButton : public Gtk::Button {
 public:
  using ButtonType = TamberlyneButtonStyle::ButtonType;

  TamberlyneAppButton(const Glib::ustring& title, ButtonType type, CustomWidth width, int height,
                      bool isDisabled = false, std::function<void()> action = {});

  void setTitle(const Glib::ustring& title) { label_->set_text(title); }
  Glib::ustring title() const { return label_->get_text(); }
  void setDisabled(bool isDisabled);
  bool isDisabled() const { return isDisabled_; }
  // Replaces what a click runs.
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  ButtonType type() const { return type_; }

 private:
  ButtonType type_;
  CustomWidth width_;
  int height_;
  bool isDisabled_ = false;
  std::function<void()> action_;
  Gtk::Label* label_;  // owned by the button's child
};

}  // namespace tamberlyne::design::gtk
