#pragma once
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tamberlyne::design::gtk {

// The themed drop-down choice over a fixed list of options of any comparable type. Rows show `label(option)`
// verbatim; options are told apart by position, so two options with the same text stay separate rows. With a
// width the control is that wide and its button sits at the trailing edge. Disabled by its own flag or by an
// ancestor, it shows at 0.6 opacity. Only the user's choices are reported; setting options or the selection from
// code reports nothing.
template <typename T>
class TamberlyneMenuPicker : public Gtk::Box {
 public:
  using Label = std::function<Glib::ustring(const T&)>;

  TamberlyneMenuPicker(std::vector<T> options, Label label, std::optional<int> width = std::nullopt,
                       bool isDisabled = false)
      : label_(std::move(label)) {
    dropDown_.add_css_class("tb-picker");
    dropDown_.set_hexpand(true);
    dropDown_.set_halign(width ? Gtk::Align::END : Gtk::Align::START);
    if (width) set_size_request(*width, -1);
    append(dropDown_);
    setOptions(std::move(options));
    setDisabled(isDisabled);
    dropDown_.property_selected().signal_changed().connect([this] {
      if (updating_) return;
      if (const auto chosen = selection()) selected_.emit(*chosen);
    });
  }

  // Replaces the rows and keeps the selection when it is still offered (else nothing is selected).
  void setOptions(std::vector<T> options) {
    const auto previous = selection();
    options_ = std::move(options);
    std::vector<Glib::ustring> texts;
    texts.reserve(options_.size());
    for (const auto& option : options_) texts.push_back(label_(option));
    updating_ = true;
    dropDown_.set_model(Gtk::StringList::create(texts));
    updating_ = false;
    setSelection(previous);
  }
  const std::vector<T>& options() const { return options_; }

  void setSelection(const std::optional<T>& value) {
    guint position = GTK_INVALID_LIST_POSITION;
    for (std::size_t i = 0; value && i < options_.size(); ++i) {
      if (options_[i] == *value) {
        position = static_cast<guint>(i);
        break;
      }
    }
    updating_ = true;
    dropDown_.set_selected(position);
    updating_ = false;
  }
  std::optional<T> selection() const {
    const guint position = dropDown_.get_selected();
    if (position == GTK_INVALID_LIST_POSITION || position >= options_.size()) return std::nullopt;
    return options_[position];
  }

  void setDisabled(bool isDisabled) { dropDown_.set_sensitive(!isDisabled); }
  bool isDisabled() const { return !dropDown_.get_sensitive(); }

  // The option the user chose.
  sigc::signal<void(const T&)>& signalSelected() { return selected_; }
  Gtk::DropDown& dropDown() { return dropDown_; }

 private:
  Label label_;
  std::vector<T> options_;
  Gtk::DropDown dropDown_;
  sigc::signal<void(const T&)> selected_;
  bool updating_ = false;
};

}  // namespace tamberlyne::design::gtk
