#pragma once
#include <gtkmm.h>

#include <functional>

#include "browser/NavigationErrorPresentation.h"
#include "design/gtk/MaxWidthFrame.h"
#include "design/gtk/TamberlyneAppButton.h"

namespace tamberlyne::browser::gtk {

// The error page laid over a tab's web view: the branded background, the failure's icon and texts, its diagnostic
// code (selectable, so it can be copied) and "Try Again", which reads "Loading…" and is disabled while the tab
// reloads. It fills the web view's area and takes every pointer event there.
class NavigationErrorView : public Gtk::Box {
 public:
  explicit NavigationErrorView(std::function<void()> onRetry);

  void setPresentation(const NavigationErrorPresentation& presentation);
  void setRetrying(bool isRetrying);

  Gtk::Label& title() { return title_; }
  Gtk::Label& message() { return message_; }
  Gtk::Label& suggestion() { return suggestion_; }
  Gtk::Label& diagnosticCode() { return diagnostic_; }
  design::gtk::TamberlyneAppButton& retryButton() { return retry_; }

 private:
  Gtk::Box block_{Gtk::Orientation::VERTICAL, 18};
  Gtk::Image icon_;
  Gtk::Box texts_{Gtk::Orientation::VERTICAL, 14};
  Gtk::Label title_;
  Gtk::Label message_;
  Gtk::Label suggestion_;
  Gtk::Label diagnostic_;
  design::gtk::TamberlyneAppButton retry_;
  design::gtk::MaxWidthFrame frame_;  // holds block_: goes first, while the block is still there
};

}  // namespace tamberlyne::browser::gtk
