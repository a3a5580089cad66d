#pragma once
#include <glib.h>

#include <optional>
#include <string>

#include "browser/WebView.h"

namespace tamberlyne::browser::gtk {

// A load error of WebKitGTK (WebKit's, libsoup's or GIO's) in the terms the tab decides from: cancelled or handed
// over, the failure kind, whether the connection to the peer failed, whether the HTTP layer gave up. The GLib domain
// text and the code go along for the error page's diagnostic line. No error at all, or one without a domain, reads as
// an unknown failure at which the HTTP layer gave up.
NavigationError navigationErrorFrom(const GError* error, std::optional<std::string> failingURLText);

}  // namespace tamberlyne::browser::gtk
