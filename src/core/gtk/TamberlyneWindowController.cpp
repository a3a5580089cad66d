#include "core/gtk/TamberlyneWindowController.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <sstream>

#include "core/Logger.h"
#include "core/gtk/ScreenPlacement.h"

namespace tamberlyne::core::gtk {
namespace {

// The platform's default text for a floating-point number: shortest form, no trailing zeros.
std::string decimal(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The states in which a window keeps square corners.
constexpr const char* kSquareStates[] = {"maximized", "fullscreen", "tiled"};

// The class that gives a window corners of `radius`, its style installed on the display once per radius. A window's
// own outline is rounded where the desktop composites windows (its shadow follows the corners); the content is
// clipped to the corners everywhere. Maximized, tiled and full-screen windows keep square corners.
std::string cornerClass(const Glib::RefPtr<Gdk::Display>& display, int radius) {
  const std::string name = "tb-corners-" + std::to_string(radius);
  static std::set<std::pair<GdkDisplay*, int>> installed;
  if (display && installed.emplace(display->gobj(), radius).second) {
    const std::string r = std::to_string(radius) + "px";
    std::string free = "window." + name;
    for (const char* state : kSquareStates) free += std::string(":not(.") + state + ")";
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(free + ".csd:not(.solid-csd) { border-radius: " + r + "; }\n" +
                             free + " > .tb-window-content { border-radius: 0 0 " + r + " " + r + "; }\n" +
                             free + " > .tb-window-content.tb-chromeless { border-radius: " + r + "; }\n");
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  return name;
}

// Whether a widget takes the mouse's primary button itself: it has a gesture for it. Gestures for touch only (a
// scrolled window's panning) or for other buttons (context menus) leave the press to the background.
bool takesPrimaryPresses(Gtk::Widget& widget) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  bool takes = false;
  for (guint i = 0; i < g_list_model_get_n_items(controllers) && !takes; ++i) {
    auto* controller = g_list_model_get_item(controllers, i);
    if (GTK_IS_GESTURE_SINGLE(controller)) {
      auto* gesture = GTK_GESTURE_SINGLE(controller);
      const guint button = gtk_gesture_single_get_button(gesture);
      takes = !gtk_gesture_single_get_touch_only(gesture) && (button == 0 || button == GDK_BUTTON_PRIMARY);
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return takes;
}

// Lets a drag that starts on the window's background move the window, as the header bar's own drag does: once it
// passes the drag threshold, the desktop moves the window. A press on a control stays the control's, even one that
// lets a drag through (a GTK button does): buttons, switches, fields, the web view and scroll bars keep theirs. Not a
// Gtk::WindowHandle: that moves the window from buttons too, and gives the whole background a title bar's double
// click (maximize) and window menu.
void moveWindowByDraggingBackground(Gtk::Widget& background) {
  auto drag = Gtk::GestureDrag::create();
  drag->set_button(GDK_BUTTON_PRIMARY);
  drag->signal_drag_begin().connect([&background, gesture = drag.get()](double x, double y) {
    for (auto* widget = background.pick(x, y); widget && widget != &background; widget = widget->get_parent()) {
      if (takesPrimaryPresses(*widget)) {
        gesture->set_state(Gtk::EventSequenceState::DENIED);
        return;
      }
    }
  });
  drag->signal_drag_update().connect([&background, gesture = drag.get()](double dx, double dy) {
    if (!gtk_drag_check_threshold(background.gobj(), 0, 0, static_cast<int>(dx), static_cast<int>(dy))) return;
    auto* native = background.get_native();
    auto* window = dynamic_cast<Gtk::Window*>(native);
    auto surface = native ? native->get_surface() : Glib::RefPtr<Gdk::Surface>();
    auto device = gesture->get_device();
    if (!window || window->is_fullscreen() || !surface || !GDK_IS_TOPLEVEL(surface->gobj()) || !device) {
      gesture->set_state(Gtk::EventSequenceState::DENIED);
      return;
    }
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    double startX = 0, startY = 0;
    gesture->get_start_point(startX, startY);
    graphene_point_t at{};
    const graphene_point_t start{static_cast<float>(startX), static_cast<float>(startY)};
    if (!gtk_widget_compute_point(background.gobj(), GTK_WIDGET(native->gobj()), &start, &at)) at = start;
    double surfaceX = 0, surfaceY = 0;
    native->get_surface_transform(surfaceX, surfaceY);
    gdk_toplevel_begin_move(GDK_TOPLEVEL(surface->gobj()), device->gobj(),
                            static_cast<int>(gesture->get_current_button()), at.x + surfaceX, at.y + surfaceY,
                            gesture->get_current_event_time());
    gesture->reset();
  });
  background.add_controller(drag);
}

}  // namespace

void TamberlyneWindow::setTitlebarScrim(double opacity) {
  if (opacity == titlebarScrim_) return;
  titlebarScrim_ = opacity;
  queue_draw();
}

bool TamberlyneWindow::hasRoundedCorners() const {
  if (!has_css_class("csd") || has_css_class("solid-csd")) return false;
  for (const char* state : kSquareStates)
    if (has_css_class(state)) return false;
  return true;
}

void TamberlyneWindow::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  // The window's own background is drawn by now, its children not yet: the scrim goes between them.
  drawTitlebarScrim(snapshot);
  Gtk::ApplicationWindow::snapshot_vfunc(snapshot);
}

void TamberlyneWindow::drawTitlebarScrim(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  Gtk::Widget* child = get_child();
  if (titlebarScrim_ <= 0 || !child) return;
  // Everything the window shows above its child: the header bar, and the menu bar where there is one.
  graphene_rect_t below{};
  if (!gtk_widget_compute_bounds(child->gobj(), GTK_WIDGET(gobj()), &below)) return;
  float top = below.origin.y;
  for (auto* widget = get_first_child(); widget; widget = widget->get_next_sibling()) {
    graphene_rect_t bounds{};
    if (widget == child || !widget->get_visible() ||
        !gtk_widget_compute_bounds(widget->gobj(), GTK_WIDGET(gobj()), &bounds))
      continue;
    top = std::min(top, bounds.origin.y);
  }
  if (top >= below.origin.y) return;
  const graphene_rect_t above = GRAPHENE_RECT_INIT(below.origin.x, top, below.size.width, below.origin.y - top);
  GskRoundedRect area{};
  gsk_rounded_rect_init_from_rect(&area, &above, 0);
  if (hasRoundedCorners()) {
    const auto radius = static_cast<float>(cornerRadius_);
    area.corner[GSK_CORNER_TOP_LEFT] = area.corner[GSK_CORNER_TOP_RIGHT] = GRAPHENE_SIZE_INIT(radius, radius);
  }
  const GdkRGBA black{0, 0, 0, static_cast<float>(titlebarScrim_)};
  gtk_snapshot_push_rounded_clip(snapshot->gobj(), &area);
  gtk_snapshot_append_color(snapshot->gobj(), &black, &area.bounds);
  gtk_snapshot_pop(snapshot->gobj());
}

TamberlyneWindowController::TamberlyneWindowController(Gtk::Widget& rootView, int width, int height, bool resizable,
                                                       double cornerRadius)
    : window_(std::make_unique<TamberlyneWindow>(cornerRadius)),
      headerBar_(Gtk::make_managed<Gtk::HeaderBar>()),
      content_(Gtk::make_managed<Gtk::Box>()),
      resizable_(resizable) {
  window_->set_title("");
  window_->set_hide_on_close(true);
  window_->set_show_menubar(false);  // browser windows turn the application's menu bar on
  headerBar_->set_show_title_buttons(true);
  // No title in the title bar (without a title widget of its own the header bar would show the window's title).
  headerBar_->set_title_widget(*Gtk::make_managed<Gtk::Box>());
  headerBar_->add_css_class("tb-titlebar");
  headerBar_->add_css_class("flat");
  window_->set_titlebar(*headerBar_);
  window_->add_css_class("tb-window");
  window_->add_css_class(cornerClass(window_->get_display(), static_cast<int>(std::lround(cornerRadius))));
  content_->add_css_class("tb-window-content");
  content_->set_overflow(Gtk::Overflow::HIDDEN);  // clips to the rounded corners
  moveWindowByDraggingBackground(*content_);
  rootView.set_hexpand(true);
  rootView.set_vexpand(true);
  content_->append(rootView);
  window_->set_child(*content_);
  window_->set_default_size(width, height);
  window_->set_resizable(resizable);
  if (!resizable) rootView.set_size_request(width, height);
  TB_LOG_DEBUG("TamberlyneWindowController initialized successfully");
}

TamberlyneWindowController::~TamberlyneWindowController() {
  if (window_) window_->destroy();
}

void TamberlyneWindowController::show() {
  if (!window_) return;
  if (auto app = Gtk::Application::get_default()) {
    if (auto gtkApp = std::dynamic_pointer_cast<Gtk::Application>(app); gtkApp && !window_->get_application()) {
      gtkApp->add_window(*window_);
    }
  }
  window_->present();
  if (resizable_ && !window_->is_maximized()) window_->maximize();
  // No view, and in particular no text field, starts focused.
  // Bound to the window (trackable), so a window destroyed before the idle runs is not touched.
  Glib::signal_idle().connect_once(sigc::mem_fun(*window_, &Gtk::Window::unset_focus));
  TB_LOG_INFO("Window shown");
}

void TamberlyneWindowController::close() {
  if (window_) window_->close();
  TB_LOG_INFO("Window closed");
}

double TamberlyneWindowController::titlebarHeight() const {
  if (!window_ || !headerBar_->get_visible()) return 0;
  int minimum = 0, natural = 0, minBaseline = 0, natBaseline = 0;
  headerBar_->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minBaseline, natBaseline);
  return std::max(0, natural);
}

void TamberlyneWindowController::applyContentSize(double width, double height) {
  if (!window_) return;
  const double w = std::isnan(width) ? 200 : std::max(width, 200.0);
  double h = std::isnan(height) ? 120 : height + titlebarHeight();
  if (std::isnan(h) || h < 120) h = 120;
  window_->set_default_size(static_cast<int>(w), static_cast<int>(h));
  if (!resizable_) {
    if (auto* child = content_->get_first_child()) {
      child->set_size_request(static_cast<int>(w), static_cast<int>(h - titlebarHeight()));
    }
  }
  TB_LOG_DEBUG("TamberlyneWindowController content size → " + decimal(w) + "x" + decimal(h));
}

void TamberlyneWindowController::fitContentHeight(double height) {
  if (!window_ || !(height > 0)) return;
  int currentWidth = 0, currentHeight = 0;
  window_->get_default_size(currentWidth, currentHeight);
  double newHeight = height + titlebarHeight();
  if (auto display = window_->get_display()) {
    if (auto surface = window_->get_surface()) {
      if (auto monitor = display->get_monitor_at_surface(surface)) {
        newHeight = std::min(newHeight, static_cast<double>(monitorWorkArea(monitor->gobj()).height));
      }
    }
  }
  if (std::abs(newHeight - currentHeight) < 1) return;
  if (!resizable_) {
    if (auto* child = content_->get_first_child()) {
      child->set_size_request(currentWidth, static_cast<int>(newHeight - titlebarHeight()));
    }
  }
  window_->set_default_size(currentWidth, static_cast<int>(newHeight));
  TB_LOG_DEBUG("TamberlyneWindowController fitted content height → " + decimal(newHeight));
}

void TamberlyneWindowController::setChromeless(bool chromeless) {
  if (!window_) return;
  headerBar_->set_visible(!chromeless);
  window_->set_decorated(!chromeless);
  if (chromeless) {
    content_->add_css_class("tb-chromeless");
  } else {
    content_->remove_css_class("tb-chromeless");
  }
}

}  // namespace tamberlyne::core::gtk
