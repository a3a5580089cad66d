#pragma once
#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "browser/NavigationErrorPresentation.h"
#include "browser/gtk/NavigationErrorView.h"
#include "chrome/gtk/FrameTicker.h"

namespace tamberlyne::chrome::gtk {

// The error page laid over a tab's web view as it comes, changes and goes: it fades in when a page is shown, fades out
// when it is taken away and cross-fades when another page replaces it, ease-in-out over 0.2 s each, at once with the
// desktop's animations off. For a change it holds two pages: the new one fades in in front of the old, which stays
// beneath as it was drawn until it is covered and then goes (both pages are opaque, so what shows is the cross-fade of
// the two, with nothing of the web view between). However quickly pages follow one another, what is drawn when a new
// page comes in stays drawn beneath it as it was until it is covered: a page that comes while another is still
// fading in keeps that fade beneath it, held as a picture of what was drawn behind the page in front. Only the page
// in front, and only while a page is shown, takes pointer input; a page on its way out is hidden from assistive
// technologies at once, and the keyboard focus it held moves to the incoming page's Try Again.
class NavigationErrorOverlay : public Gtk::Widget {
 public:
  explicit NavigationErrorOverlay(const std::function<void()>& onRetry);
  ~NavigationErrorOverlay() override;
  NavigationErrorOverlay(const NavigationErrorOverlay&) = delete;
  NavigationErrorOverlay& operator=(const NavigationErrorOverlay&) = delete;

  // Shows the page of `presentation`, or none. The page shown already changes nothing.
  void show(const std::optional<browser::NavigationErrorPresentation>& presentation);
  // The retry state of the page in front.
  void setRetrying(bool isRetrying);

  bool showsPage() const { return shown_.has_value(); }
  // The page in front: the one shown, or the last one shown while it fades out.
  browser::gtk::NavigationErrorView& page() { return layers_[front_].view; }
  bool isFading() const { return ticker_.isRunning(); }

  static constexpr double kFadeSeconds = 0.2;

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  // A page and the opacities it fades between.
  struct Layer {
    explicit Layer(const std::function<void()>& onRetry) : view(onRetry) {}
    browser::gtk::NavigationErrorView view;
    std::optional<browser::NavigationErrorPresentation> presentation;  // what the view shows
    double from = 0;
    double to = 0;
  };

  // A picture of what was drawn beneath the page in front, kept while that page's layer is reused; drawn beneath
  // both pages at its own opacity.
  struct Backdrop {
    std::unique_ptr<GskRenderNode, void (*)(GskRenderNode*)> node{nullptr, gsk_render_node_unref};
    double from = 0;
    double to = 0;
    double opacity = 0;
  };

  Layer& back() { return layers_[1 - front_]; }
  static double drawnOpacity(const Layer& layer);
  // What is drawn now beneath the page in front: the backdrop and the page behind, as they are drawn.
  GskRenderNode* pictureBehindFront();
  // The backdrop at its opacity, when there is one to draw.
  void drawBackdrop(GtkSnapshot* snapshot) const;
  static bool holdsFocus(Gtk::Widget& page);
  bool advance(double seconds);
  void apply();

  std::array<Layer, 2> layers_;
  Backdrop backdrop_;
  std::size_t front_ = 0;
  std::optional<browser::NavigationErrorPresentation> shown_;
  double elapsed_ = kFadeSeconds;
  FrameTicker ticker_;
};

}  // namespace tamberlyne::chrome::gtk
