#pragma once
#include <gtk/gtk.h>

#include "browser/WebView.h"

namespace tamberlyne::browser::gtk {

// Gives the widget that shows a web view. The engine that made a view knows its widget, so whoever hosts views
// never needs to know their type.
class WebViewWidgets {
 public:
  virtual ~WebViewWidgets() = default;
  // Null for a view the engine did not make or that is gone.
  virtual GtkWidget* widgetFor(const WebView& view) const = 0;
};

}  // namespace tamberlyne::browser::gtk
