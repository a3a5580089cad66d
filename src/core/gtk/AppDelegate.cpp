#include "core/gtk/AppDelegate.h"

#include "core/QuitConfirmation.h"

namespace tamberlyne::core::gtk {

AppDelegate::AppDelegate(KeyValueStoring& preferences, std::function<void()> terminate)
    : preferences_(preferences), terminate_(std::move(terminate)) {
  presentQuitConfirmation = [this](std::function<void(bool)> done) { showConfirmationDialog(std::move(done)); };
}

void AppDelegate::applicationShouldTerminate() {
  switch (quitRequirement(preferences_, confirmation_ != nullptr)) {
    case QuitRequirement::showOpenQuestion:
      confirmation_->present();
      return;
    case QuitRequirement::none:
      confirmation_.reset();  // an open question has no answer left to give
      terminate_();
      return;
    case QuitRequirement::askUser:
      presentQuitConfirmation([this](bool quit) {
        if (quit) terminate_();
      });
      return;
  }
}

void AppDelegate::showConfirmationDialog(std::function<void(bool)> done) {
  Gtk::Window* parent = nullptr;
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible() && window->is_active()) parent = window;
  }
  confirmation_ = std::make_unique<Gtk::MessageDialog>("Quit Tamberlyne?", false, Gtk::MessageType::WARNING,
                                                        Gtk::ButtonsType::NONE, true);
  if (parent) confirmation_->set_transient_for(*parent);
  confirmation_->set_title("Quit Tamberlyne");
  confirmation_->set_secondary_text("Are you sure you want to quit Tamberlyne?");
  // GTK lays buttons out in the order they come; GNOME's order puts the confirming one last, at the right, looking
  // like the default it is (Return). Escape answers Cancel.
  confirmation_->add_button("Cancel", Gtk::ResponseType::CANCEL);
  confirmation_->add_button("Quit", Gtk::ResponseType::OK)->add_css_class("suggested-action");
  confirmation_->set_default_response(Gtk::ResponseType::OK);
  confirmation_->set_hide_on_close(true);
  confirmation_->signal_response().connect([this, dialog = confirmation_.get(), done = std::move(done)](int response) {
    const bool quit = response == Gtk::ResponseType::OK;
    // Drop the dialog after the handler returns, unless a quit that needed no answer has dropped it meanwhile.
    Glib::signal_idle().connect_once([this, dialog, done, quit] {
      if (confirmation_.get() != dialog) return;
      confirmation_.reset();
      done(quit);
    });
    dialog->hide();
  });
  confirmation_->present();
}

void AppDelegate::watchWindow(Gtk::Window& window) {
  window.signal_close_request().connect([this, &window] { return onCloseRequest(window); }, false);
}

bool AppDelegate::onCloseRequest(Gtk::Window& window) {
  int othersVisible = 0;
  for (auto* other : Gtk::Window::list_toplevels()) {
    if (other != &window && other->get_visible() && !other->get_transient_for() &&
        other != confirmation_.get()) {
      ++othersVisible;
    }
  }
  if (othersVisible > 0) return false;  // not the last window: close it
  applicationShouldTerminate();
  return true;  // the window stays until the user has confirmed; quitting closes it
}

}  // namespace tamberlyne::core::gtk
