#pragma once
#include <gtkmm.h>

#include <optional>

#include "design/TamberlyneTextFieldStyle.h"

namespace tamberlyne::design::gtk {

// The themed single-line text field: an optional title (verbatim, body font) above a field row of the kind's height
// and outline holding a leading accessory, the editable text with its placeholder, and trailing accessories.
// The placeholder shows only while the text is exactly empty. The outline turns to the kind's focus colour while
// the text has keyboard focus; a disabled field (itself or an ancestor) shows its disabled fill, text and outline,
// which win over focus. Submit handling, hover effects and disabling are the user's, around the field.
class TamberlyneTextField : public Gtk::Box {
 public:
  // An empty-string title still takes its line and the gap; no title means neither.
  TamberlyneTextField(TamberlyneTextFieldType type, const Glib::ustring& placeholder,
                      std::optional<Glib::ustring> title = std::nullopt, int titleSpacing = 6);

  Glib::ustring text() const { return entry_.get_text(); }
  // Sets the text without emitting signalTextEdited; an equal text leaves the cursor where it is.
  void setText(const Glib::ustring& text);
  // Emitted after each edit by the user.
  sigc::signal<void(const Glib::ustring&)>& signalTextEdited() { return textEdited_; }

  // The leading accessory (for example an icon); replaces any previous one.
  void setLeading(Gtk::Widget& widget);
  // Appends a trailing accessory (for example a clear button); trailing ones are 6 apart.
  void addTrailing(Gtk::Widget& widget);

  Gtk::Entry& entry() { return entry_; }
  Gtk::Box& row() { return row_; }
  TamberlyneTextFieldType type() const { return type_; }

 private:
  TamberlyneTextFieldType type_;
  std::optional<Gtk::Label> title_;
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Box leading_{Gtk::Orientation::HORIZONTAL};
  Gtk::Entry entry_;
  Gtk::Box trailing_{Gtk::Orientation::HORIZONTAL, 6};
  sigc::signal<void(const Glib::ustring&)> textEdited_;
  bool settingText_ = false;
};

}  // namespace tamberlyne::design::gtk
