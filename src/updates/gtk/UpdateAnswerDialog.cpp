/*
 * Shows one modal message dialog per answer: error-styled for a failed check, informational
 * otherwise. Each dialog is parented to the window in front and hidden on any response. A dialog
 * still open is destroyed before the next one is made, and the destructor destroys the last one.
 */
#include "updates/gtk/UpdateAnswerDialog.h"

namespace tamberlyne::updates::gtk {
namespace {

Gtk::Window* windowInFront() {
  Gtk::Window* front = nullptr;
  for (auto* window : Gtk::Window::list_toplevels()) {
    // Keeps an active visible window if one is listed; otherwise it keeps the first visible one.
    // The result is null when no toplevel is visible.
    if (window->get_visible() && (window->is_active() || !front)) front = window;
  }
  return front;
}

}  // namespace

UpdateAnswerDialog::~UpdateAnswerDialog() {
  if (dialog_) dialog_->destroy();
}

Gtk::MessageDialog* UpdateAnswerDialog::visibleDialog() const {
  return dialog_ && dialog_->get_visible() ? dialog_.get() : nullptr;
}

void UpdateAnswerDialog::show(const UpdateCheckAnswer& answer) {
  if (dialog_) dialog_->destroy();
  const auto type = answer.kind == UpdateCheckAnswer::Kind::failed ? Gtk::MessageType::ERROR : Gtk::MessageType::INFO;
  dialog_ = std::make_unique<Gtk::MessageDialog>(answer.title, false, type, Gtk::ButtonsType::OK, true);
  dialog_->set_title(kTitle);
  dialog_->set_secondary_text(answer.detail);
  dialog_->set_hide_on_close(true);
  // Skips the parent when none is visible, and never makes the dialog transient for itself.
  if (auto* parent = windowInFront(); parent && parent != dialog_.get()) dialog_->set_transient_for(*parent);
  dialog_->signal_response().connect([this](int) { dialog_->hide(); });
  dialog_->present();
}

}  // namespace tamberlyne::updates::gtk
