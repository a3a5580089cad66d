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

GskRenderNode* NavigationErrorOverlay::pictureBehindFront() {
  GtkSnapshot* snapshot = gtk_snapshot_new();
  drawBackdrop(snapshot);
  // The page as drawn: its opacity is part of its drawing.
  if (back().view.get_mapped()) gtk_widget_snapshot_child(gobj(), GTK_WIDGET(back().view.gobj()), snapshot);
  return gtk_snapshot_free_to_node(snapshot);
}

void NavigationErrorOverlay::show(const std::optional<browser::NavigationErrorPresentation>& presentation) {
  if (presentation == shown_) return;
  shown_ = presentation;
  bool movesFocus = false;
  for (auto& layer : layers_) layer.from = drawnOpacity(layer);
  backdrop_.from = backdrop_.opacity;
  if (presentation) {
    // Another page comes in front of the one drawn now; the same page (fading out, or gone) only comes back.
    if (layers_[front_].presentation != presentation) {
      // The layer taken for the new page is the one behind the page in front: while it is still drawn, a picture
      // of it (over whatever picture it covers) stays beneath in its place.
      if (drawnOpacity(back()) > 0) {
        backdrop_.node.reset(pictureBehindFront());
        backdrop_.from = backdrop_.opacity = backdrop_.node ? 1 : 0;
      }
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
    backdrop_.to = backdrop_.from;
  } else {
    for (auto& layer : layers_) layer.to = 0;
    backdrop_.to = 0;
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
  if (backdrop_.node) {
    // At rest the page in front covers it, or nothing is shown.
    backdrop_.opacity = done ? 0 : backdrop_.from + (backdrop_.to - backdrop_.from) * eased;
    if (done) backdrop_.node.reset();
    queue_draw();
  }
}

void NavigationErrorOverlay::drawBackdrop(GtkSnapshot* snapshot) const {
  if (!backdrop_.node || backdrop_.opacity <= 0) return;
  gtk_snapshot_push_opacity(snapshot, backdrop_.opacity);
  gtk_snapshot_append_node(snapshot, backdrop_.node.get());
  gtk_snapshot_pop(snapshot);
}

void NavigationErrorOverlay::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  drawBackdrop(snapshot->gobj());
  Gtk::Widget::snapshot_vfunc(snapshot);  // the pages, the one in front last
}

}  // namespace tamberlyne::chrome::gtk
