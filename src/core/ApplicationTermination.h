#pragma once
#include <functional>

namespace tamberlyne::core {

// "Ask the application to terminate": every quit path (the Quit command, closing the last window or the last tab,
// the forced-update overlay) goes through here, so the quit confirmation applies. The GTK application installs the
// handler at start-up; before that, a request does nothing.
void requestApplicationTerminate();
void setApplicationTerminationHandler(std::function<void()> handler);

}  // namespace tamberlyne::core
