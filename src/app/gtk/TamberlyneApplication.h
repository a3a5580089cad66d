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

  // For a driver that runs the same start-up (the benchmarks): the GTK application, and the application object
  // once `startup` has run (null before and after).
  const Glib::RefPtr<Gtk::Application>& application() const { return application_; }
  Tamberlyne* tamberlyne() const { return tamberlyne_.get(); }

 private:
  void onStartup();
  void onActivate();
  void onShutdown();

  Glib::RefPtr<Gtk::Application> application_;
  std::unique_ptr<Tamberlyne> tamberlyne_;
};

}  // namespace tamberlyne::app
