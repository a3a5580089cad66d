#include "chrome/gtk/NavigationErrorOverlay.h"

#include <algorithm>

#include "design/Easing.h"

namespace tamberlyne::chrome::gtk {

NavigationErrorOverlay::NavigationErrorOverlay(const std::function<void()>& onRetry)
    : layers_{Layer(onRetry), Layer(onRetry)}, ticker_(*this, [this](double seconds) { return advance(seconds); }) {
  set_layout_manager(Gtk::BinLayout::create());
  set_hexpand(true);
  set_vexpand(true);
  // With no page shown the web view beneath takes the pointer.
  set_can_target(false);
  for (auto& layer : layers_) {
    layer.view.set_parent(*this);
    layer.view.set_visible(false);
  }
}

NavigationErrorOverlay::~NavigationErrorOverlay() {
  for (auto& layer : layers_) layer.view.unparent();
}

bool NavigationErrorOverlay::holdsFocus(Gtk::Widget& page) {
  auto* root = page.get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  return focus && (focus == &page || focus->is_ancestor(page));
}

double NavigationErrorOverlay::drawnOpacity(const Layer& layer) {
  return layer.view.get_visible() ? layer.view.get_opacity() : 0;
}

void NavigationErrorOverlay::show(const std::optional<browser::NavigationErrorPresentation>& presentation) {
  if (presentation == shown_) return;
  shown_ = presentation;
  bool movesFocus = false;
  for (auto& layer : layers_) layer.from = drawnOpacity(layer);
  if (presentation) {
    // Another page comes in front of the one drawn now; the same page (fading out, or gone) only comes back.
    if (layers_[front_].presentation != presentation) {
      movesFocus = holdsFocus(layers_[front_].view);
      front_ = 1 - front_;
      auto& front = layers_[front_];
      front.presentation = presentation;
      front.view.setPresentation(*presentation);
      front.view.insert_at_end(*this);  // drawn last, over the other
      front.from = 0;
    }
    back().to = back().from;
    layers_[front_].to = 1;
  } else {
    for (auto& layer : layers_) layer.to = 0;
  }

  set_can_target(shown_.has_value());
  layers_[front_].view.set_can_target(shown_.has_value());
  back().view.set_can_target(false);
  gtk_accessible_update_state(GTK_ACCESSIBLE(layers_[front_].view.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN,
                              shown_ ? FALSE : TRUE, -1);
  gtk_accessible_update_state(GTK_ACCESSIBLE(back().view.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);

  elapsed_ = ticker_.animates() ? 0 : kFadeSeconds;
  apply();
  // A key user on the outgoing page keeps their place on the incoming one: its Try Again.
  if (movesFocus) layers_[front_].view.retryButton().grab_focus();
  if (elapsed_ < kFadeSeconds) ticker_.start();
}

void NavigationErrorOverlay::setRetrying(bool isRetrying) { layers_[front_].view.setRetrying(isRetrying); }

bool NavigationErrorOverlay::advance(double seconds) {
  elapsed_ = std::min(elapsed_ + seconds, kFadeSeconds);
  apply();
  return elapsed_ < kFadeSeconds;
}

void NavigationErrorOverlay::apply() {
  const double eased = design::easeInOut(elapsed_ / kFadeSeconds);
  const bool done = elapsed_ >= kFadeSeconds;
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    auto& layer = layers_[i];
    const double opacity = layer.from + (layer.to - layer.from) * eased;
    const bool inFront = i == front_;
    // During a fade a page shows while it is drawn at all (the one in front from nothing); at rest only the page in
    // front stays, and only while it is shown.
    layer.view.set_opacity(opacity);
    layer.view.set_visible(done ? inFront && layer.to > 0 : inFront || opacity > 0);
  }
}

}  // namespace tamberlyne::chrome::gtk
