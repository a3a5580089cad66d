#include "design/gtk/SingleChildWidget.h"

namespace tamberlyne::design::gtk {

SingleChildWidget::SingleChildWidget() {
  destroyConnection_ = signal_destroy().connect([this] { releaseChild(); });
}

SingleChildWidget::~SingleChildWidget() {
  // The base class's destructor may still emit "destroy", after the child is gone: nothing may answer it then.
  destroyConnection_.disconnect();
  releaseChild();
}

void SingleChildWidget::releaseChild() {
  if (child_ && child_->get_parent() == this) child_->unparent();
  child_ = nullptr;
}

void SingleChildWidget::setChild(Gtk::Widget& child) {
  releaseChild();
  child_ = &child;
  child.set_parent(*this);
}

}  // namespace tamberlyne::design::gtk
