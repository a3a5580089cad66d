// Tamberlyne's entry point: no command-line options, no environment variables of its own (it only picks GTK's
// renderer on a machine without a GPU, see RendererChoice.h).
#include "app/gtk/TamberlyneApplication.h"

int main() {
  tamberlyne::app::TamberlyneApplication application;
  return application.run();
}
