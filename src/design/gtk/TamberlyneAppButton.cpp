#include "design/gtk/TamberlyneAppButton.h"

#include "design/DesignSystem.h"

namespace tamberlyne::design::gtk {

namespace {
// Holds the title at exactly `width`, whatever height it is offered, so a fixed-width button never widens to fit
// its title on one line; the title wraps instead.
class FixedWidthBin : public Gtk::Widget {
 public:
  FixedWidthBin(Gtk::Widget& child, int width) : child_(&child), width_(width) {
    child_->set_parent(*this);
    signal_destroy().connect([this] { release(); });  // a managed widget is disposed before its destructor runs
  }
  ~FixedWidthBin() override { release(); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
  void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override {
    minimum_baseline = natural_baseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      minimum = natural = width_;
      return;
    }
    int b1 = -1, b2 = -1;
    minimum = natural = 0;
    if (child_) child_->measure(orientation, width_, minimum, natural, b1, b2);
  }
  void size_allocate_vfunc(int width, int height, int baseline) override {
    if (child_) child_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  }

 private:
  // The child is managed: once unparented it is gone, so forget it.
  void release() {
    if (child_) child_->unparent();
    child_ = nullptr;
  }
  Gtk::Widget* child_;
  int width_;
};

const char* kindClass(TamberlyneAppButton::ButtonType type) {
  switch (type) {
    case TamberlyneAppButton::ButtonType::primaryLarge: return "tb-btn-primary";
    case TamberlyneAppButton::ButtonType::secondaryLarge: return "tb-btn-secondary";
    case TamberlyneAppButton::ButtonType::destructivePrimaryLarge: break;
  }
  return "tb-btn-destructive";
}
}  // namespace

TamberlyneAppButton::TamberlyneAppButton(const Glib::ustring& title, ButtonType type, CustomWidth width, int height,
                                         bool isDisabled, std::function<void()> action)
    : type_(type), width_(width), height_(height), action_(std::move(action)),
      label_(Gtk::make_managed<Gtk::Label>(title)) {
  add_css_class("tb-btn");
  add_css_class(kindClass(type));
  set_has_frame(false);
  set_overflow(Gtk::Overflow::HIDDEN);

  label_->set_use_markup(false);
  label_->set_wrap(true);
  label_->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label_->set_justify(Gtk::Justification::CENTER);
  label_->set_hexpand(true);
  label_->set_valign(Gtk::Align::CENTER);
  if (width_.kind == CustomWidth::Kind::padded) {
    label_->set_margin_start(static_cast<int>(width_.value));
    label_->set_margin_end(static_cast<int>(width_.value));
  }

  switch (width_.kind) {
    case CustomWidth::Kind::full:
      set_child(*label_);
      set_size_request(-1, height_);
      set_hexpand(true);
      set_halign(Gtk::Align::FILL);
      break;
    case CustomWidth::Kind::fixed: {
      // The fixed width is the whole button's, outline included.
      const auto style = TamberlyneButtonStyle::resolvedStyle(type, defaultTheme(), *defaultDesignSystem().typography);
      const int inner = static_cast<int>(width_.value - 2 * style.borderWidth);
      set_child(*Gtk::make_managed<FixedWidthBin>(*label_, inner));
      set_size_request(-1, height_);
      set_halign(Gtk::Align::CENTER);
      break;
    }
    case CustomWidth::Kind::padded:
      set_child(*label_);
      set_size_request(-1, height_);
      set_halign(Gtk::Align::CENTER);
      break;
  }
  set_valign(Gtk::Align::CENTER);
  // Assistive technology names the button by its title (GTK names a button only by a label it set itself).
  gtk_accessible_update_relation(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label_->gobj(),
                                 nullptr, -1);
  setDisabled(isDisabled);
  signal_clicked().connect([this] {
    if (!isDisabled_ && action_) action_();
  });
}

void TamberlyneAppButton::setDisabled(bool isDisabled) {
  isDisabled_ = isDisabled;
  set_sensitive(!isDisabled);
  if (isDisabled) {
    add_css_class("tb-own-disabled");
  } else {
    remove_css_class("tb-own-disabled");
  }
}

}  // namespace tamberlyne::design::gtk
