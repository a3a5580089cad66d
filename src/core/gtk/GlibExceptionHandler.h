#pragma once

namespace tamberlyne::core::gtk {

// Installs, once, the main thread's handler for what a gtkmm signal handler or a Glib source throws: it is logged and
// reported at the program's exception boundary (core/ExceptionBoundary.h) and the main loop goes on. Without it,
// glibmm ends the process for anything but a Glib::Error. Call on the main thread once Glib is initialised.
void installGlibExceptionHandler();

}  // namespace tamberlyne::core::gtk
