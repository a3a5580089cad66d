/*
 * Builds the field as a vertical box: an optional title label, then a row holding a leading box,
 * the entry and a trailing box. The row's height comes from the design system's style for the
 * field type. The settingText_ flag separates text set from code from text the user edits, so only
 * the latter reaches signalTextEdited.
 */
#include "design/gtk/TamberlyneTextField.h"

#include "design/DesignSystem.h"

namespace tamberlyne::design::gtk {

TamberlyneTextField::TamberlyneTextField(TamberlyneTextFieldType type, const Glib::ustring& placeholder,
                                         std::optional<Glib::ustring> title, int titleSpacing)
    : Gtk::Box(Gtk::Orientation::VERTICAL), type_(type) {
  // Heights and outline shapes are the same in every palette; the colours come from the stylesheet.
  const auto& design = defaultDesignSystem();
  // Only the height is taken from this style here.
  const auto style = design.textFieldStyle->style(type, *design.typography, defaultTheme());

  if (title) {
    set_spacing(titleSpacing);
    title_.emplace(*title);
    // With markup off, the title is shown exactly as given.
    title_->set_use_markup(false);
    title_->set_halign(Gtk::Align::START);
    title_->add_css_class("tb-field-title");
    append(*title_);
  }

  row_.add_css_class("tb-field");
  // Only launcherAddress gets the launcher class; every other type gets the browser one.
  row_.add_css_class(type == TamberlyneTextFieldType::launcherAddress ? "tb-field-launcher" : "tb-field-browser");
  row_.set_size_request(-1, static_cast<int>(style.height));
  // Children are clipped to the row's allocation.
  row_.set_overflow(Gtk::Overflow::HIDDEN);
  // Empty accessories take no room and no spacing.
  leading_.set_valign(Gtk::Align::CENTER);
  leading_.set_visible(false);
  trailing_.set_valign(Gtk::Align::CENTER);
  trailing_.set_visible(false);
  entry_.set_has_frame(false);
  entry_.set_hexpand(true);
  entry_.set_valign(Gtk::Align::CENTER);
  entry_.set_placeholder_text(placeholder);
  row_.append(leading_);
  row_.append(entry_);
  row_.append(trailing_);
  append(row_);

  entry_.signal_changed().connect([this] {
    // The flag is set only around setText, so any other change counts as the user's edit.
    if (!settingText_) textEdited_.emit(entry_.get_text());
  });
}

void TamberlyneTextField::setText(const Glib::ustring& text) {
  if (entry_.get_text() == text) return;
  settingText_ = true;
  entry_.set_text(text);
  settingText_ = false;
}

void TamberlyneTextField::setLeading(Gtk::Widget& widget) {
  while (auto* child = leading_.get_first_child()) leading_.remove(*child);
  leading_.append(widget);
  leading_.set_visible(true);
}

void TamberlyneTextField::addTrailing(Gtk::Widget& widget) {
  trailing_.append(widget);
  // Once shown, the trailing box stays visible; nothing here hides it again.
  trailing_.set_visible(true);
}

}  // namespace tamberlyne::design::gtk
