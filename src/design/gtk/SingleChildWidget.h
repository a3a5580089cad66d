#pragma once
#include <gtkmm.h>

namespace tamberlyne::design::gtk {

// Base of a widget that lays out one child of its own. The child is let go when the widget is disposed, which for a
// managed widget comes before its C++ destructor, and at the latest in the destructor.
class SingleChildWidget : public Gtk::Widget {
 public:
  SingleChildWidget();
  ~SingleChildWidget() override;

  // Makes `child` the one child, replacing any previous one.
  void setChild(Gtk::Widget& child);
  Gtk::Widget* child() const { return child_; }

 private:
  void releaseChild();

  Gtk::Widget* child_ = nullptr;
  sigc::connection destroyConnection_;
};

}  // namespace tamberlyne::design::gtk
