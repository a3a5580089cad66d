#include "core/gtk/GlibExceptionHandler.h"

#include <glibmm/exceptionhandler.h>

#include "core/ExceptionBoundary.h"

namespace tamberlyne::core::gtk {

void installGlibExceptionHandler() {
  // glibmm keeps its handlers per thread and calls them inside its catch block.
  static thread_local const bool installed = [] {
    Glib::add_exception_handler([] { reportCaughtException(ExceptionBoundary::signalHandler); });
    return true;
  }();
  (void)installed;
}

}  // namespace tamberlyne::core::gtk
