#pragma once
#include <gtkmm.h>

#include <memory>

#include "updates/UpdateCheckAnswer.h"

namespace tamberlyne::updates::gtk {

// Shows a finished check's answer as a dialog titled "Check for Updates" over the window in front. One at a time:
// a new answer replaces one still open. Owns its dialog.
class UpdateAnswerDialog {
 public:
  static constexpr const char* kTitle = "Check for Updates";

  UpdateAnswerDialog() = default;
  ~UpdateAnswerDialog();
  UpdateAnswerDialog(const UpdateAnswerDialog&) = delete;
  UpdateAnswerDialog& operator=(const UpdateAnswerDialog&) = delete;

  void show(const UpdateCheckAnswer& answer);
  // The dialog on screen, if any (tests read it).
  Gtk::MessageDialog* visibleDialog() const;

 private:
  std::unique_ptr<Gtk::MessageDialog> dialog_;
};

}  // namespace tamberlyne::updates::gtk
