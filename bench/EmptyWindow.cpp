// The floor of the start-to-launcher measure: a gtkmm application that opens one empty window. Prints one report
// line after the window's first frame, then exits.
#include <gtkmm.h>
#include <unistd.h>

#include <cstdio>

#include "FirstFrame.h"
#include "ProcessTree.h"

int main() {
  using namespace tamberlyne::bench;
  processStartNs();
  auto application = Gtk::Application::create("org.tamberlyne.BenchEmptyWindow");
  std::unique_ptr<Gtk::Window> window;
  application->signal_activate().connect([&] {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(500, 530);
    application->add_window(*window);
    onFirstFrame(GTK_WIDGET(window->gobj()), [] {
      const double elapsedMs = static_cast<double>(monotonicNs() - processStartNs()) / 1e6;
      std::printf("%s\n", reportLine("empty-window", elapsedMs, measureTree(getpid())).c_str());
      std::fflush(stdout);
      _exit(0);
    });
    window->present();
  });
  return application->run();
}
