#pragma once
#include <gtkmm.h>

#include <memory>

namespace tamberlyne::app {

class Tamberlyne;

// The GTK application: held for the whole run so that it ends only through the application delegate's terminate
// path. Start-up runs in the `startup` signal, after GTK is initialised.
class TamberlyneApplication {
 public:
  TamberlyneApplication();
  ~TamberlyneApplication();
  int run();

 private:
  void onStartup();
  void onActivate();
  void onShutdown();

  Glib::RefPtr<Gtk::Application> application_;
  std::unique_ptr<Tamberlyne> tamberlyne_;
};

}  // namespace tamberlyne::app
