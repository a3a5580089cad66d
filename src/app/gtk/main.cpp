// Tamberlyne's entry point: no command-line options, no environment variables of its own.
#include "app/gtk/TamberlyneApplication.h"

int main() {
  tamberlyne::app::TamberlyneApplication application;
  return application.run();
}
