#include "chrome/gtk/BrowserTabsStripView.h"

#include <algorithm>
#include <cmath>

#include "chrome/TabStripLayout.h"

namespace tamberlyne::chrome::gtk {

BrowserTabsStripView::BrowserTabsStripView(const std::shared_ptr<browser::BrowserWindowState>& state,
                                           BrowserTabPillView::ThemeSource theme)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL),
      state_(state),
      theme_(std::move(theme)),
      scrollTicker_(*this, [this](double seconds) { return stepScroll(seconds); }) {
  add_css_class("tb-tab-strip");
  set_hexpand(true);
  set_overflow(Gtk::Overflow::VISIBLE);
  // Scrolls sideways by wheel, touchpad and keyboard, but shows no scroll bar.
  scroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
  scroller_.set_has_frame(false);
  scroller_.set_overflow(Gtk::Overflow::VISIBLE);
  row_.set_margin_start(static_cast<int>(TabStripLayout::kHorizontalPadding));
  row_.set_margin_end(static_cast<int>(TabStripLayout::kHorizontalPadding));
  row_.set_margin_top(4);
  row_.set_margin_bottom(4);
  row_.set_halign(Gtk::Align::START);
  row_.set_valign(Gtk::Align::CENTER);
  row_.set_overflow(Gtk::Overflow::VISIBLE);
  scroller_.set_child(row_);
  // The viewport the scroller puts around the row would clip the pills' shadows; the strip clips instead.
  if (auto* viewport = scroller_.get_child()) viewport->set_overflow(Gtk::Overflow::VISIBLE);
  scroller_.set_hexpand(true);
  append(scroller_);
  set_size_request(-1, static_cast<int>(TabStripLayout::kStripHeight));
  // The strip's width is the scroller's page: follow it to size the pills.
  pageSizeConnection_ = scroller_.get_hadjustment()->property_page_size().signal_changed().connect(
      [this] { onWidthChanged(scroller_.get_hadjustment()->get_page_size()); });
  // A move of the row that the glide did not make (the user's wheel, touchpad or keys) wins: the glide stops there.
  // Right to left the scroller works the value out afresh from the row's right end at each layout, which can move
  // it by a rounding error: that is no move.
  scrollValueConnection_ = scroller_.get_hadjustment()->signal_value_changed().connect([this] {
    const double value = scroller_.get_hadjustment()->get_value();
    if (!gliding_ && scrollTicker_.isRunning() && std::abs(value - scrollGlide_.value()) > 1e-6)
      scrollGlide_.jumpTo(value);
  });
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Tabs", -1);

  tabsConnection_ = state->tabs.observe([this](const browser::BrowserWindowState::Tabs&) { syncPills(); });
  selectionConnection_ =
      state->selectedTabID.observe([this](const std::optional<core::Uuid>&) { syncSelection(); });
  // The tabs the strip is made with are where it starts: only later changes of their number bring a pill to the
  // middle.
  tabCount_ = state->tabs.get().size();
  applyTabWidth();
  syncPills();
}

BrowserTabsStripView::~BrowserTabsStripView() {
  scrollTimer_.cancel();
}

std::vector<BrowserTabPillView*> BrowserTabsStripView::pills() const { return row_.pills(); }

BrowserTabPillView* BrowserTabsStripView::pill(const core::Uuid& tabID) const {
  const auto found = pills_.find(tabID);
  return found == pills_.end() ? nullptr : found->second;
}

void BrowserTabsStripView::syncPills() {
  auto state = state_.lock();
  if (!state) return;
  const auto& tabs = state->tabs.get();
  std::erase_if(pills_, [&](const auto& entry) {
    return std::none_of(tabs.begin(), tabs.end(), [&](const auto& tab) { return tab->id() == entry.first; });
  });
  std::vector<TabStripRow::Entry> ordered;
  for (const auto& tab : tabs) {
    BrowserTabPillView* pill = this->pill(tab->id());
    if (!pill) {
      const core::Uuid id = tab->id();
      pill = Gtk::make_managed<BrowserTabPillView>(
          tab, theme_, [this, id] { handleTabSelect(id); }, [this, id] { handleTabClose(id); });
      pill->setWidth(tabWidth_);
      pill->set_margin_top(2);
      pill->set_margin_bottom(2);
      // A new pill starts in its state: only its coming in moves.
      pill->setSelected(state->selectedTabID.get() == id);
      pills_.emplace(id, pill);
    }
    ordered.emplace_back(tab->id(), pill);
  }
  // Pills come and go with a motion when the number of tabs changes on screen.
  row_.setPills(ordered, tabs.size() != tabCount_ && row_.animates());
  syncSelection();

  if (tabs.size() != tabCount_) {
    tabCount_ = tabs.size();
    applyTabWidth();
    // The selection once the change is done is what gets centred (a new tab is selected after it joins the list,
    // a closed one's successor after it left), even if it moves again before the scroll.
    scrollTimer_.cancel();
    scrollTimer_ = core::mainLoop().postAfter(std::chrono::milliseconds(0), [this] {
      auto state = state_.lock();
      if (!state) return;
      if (const auto selected = state->selectedTabID.get()) {
        scrollTimer_ = core::mainLoop().postAfter(std::chrono::milliseconds(100), [this, id = *selected] {
          scrollToTab(id);
        });
      }
    });
  }
}

void BrowserTabsStripView::syncSelection() {
  auto state = state_.lock();
  if (!state) return;
  const auto selected = state->selectedTabID.get();
  for (const auto& [id, pill] : pills_) pill->setSelected(selected && *selected == id);
}

void BrowserTabsStripView::handleTabSelect(const core::Uuid& tabID) {
  auto state = state_.lock();
  if (!state) return;
  state->selectedTabID.set(tabID);
  scrollToTab(tabID);
}

void BrowserTabsStripView::handleTabClose(const core::Uuid& tabID) {
  // Closing destroys the pill whose button is being handled: run after the handler returns.
  core::mainLoop().post([weak = state_, tabID] {
    if (auto state = weak.lock()) state->requestCloseTab(tabID);
  });
}

void BrowserTabsStripView::scrollToTab(const core::Uuid& tabID) {
  BrowserTabPillView* target = pill(tabID);
  if (!target) return;
  auto adjustment = scroller_.get_hadjustment();
  // Pill positions from the layout the row will have: padding plus the pills before it.
  double x = TabStripLayout::kHorizontalPadding;
  for (auto* p : pills()) {
    if (p == target) break;
    x += tabWidth_ + TabStripLayout::kSpacing;
  }
  const double page = adjustment->get_page_size();
  const double upper = std::max(adjustment->get_upper(), row_.get_width() + 2 * TabStripLayout::kHorizontalPadding);
  const double centred = x + tabWidth_ / 2 - page / 2;
  const double end = std::max(0.0, upper - page);
  const double fromLeading = std::clamp(centred, 0.0, end);
  // The scroller counts from the left: right to left, the row's leading end is its right end.
  const double value = get_direction() == Gtk::TextDirection::RTL ? end - fromLeading : fromLeading;
  // A glide under way bends towards the new value; otherwise one starts from where the row is.
  if (!scrollTicker_.isRunning()) scrollGlide_.jumpTo(adjustment->get_value());
  scrollGlide_.moveTo(value, kScrollSpring, scrollTicker_.animates());
  if (scrollGlide_.isMoving()) {
    scrollTicker_.start();
  } else {
    stepScroll(0);
  }
}

bool BrowserTabsStripView::stepScroll(double seconds) {
  const bool moving = scrollGlide_.advance(seconds);
  gliding_ = true;
  scroller_.get_hadjustment()->set_value(scrollGlide_.value());
  gliding_ = false;
  return moving;
}

void BrowserTabsStripView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, -static_cast<float>(kShadowReach), static_cast<float>(get_width()),
                                                    static_cast<float>(get_height() + 2 * kShadowReach));
  gtk_snapshot_push_clip(snapshot->gobj(), &bounds);
  Gtk::Box::snapshot_vfunc(snapshot);
  gtk_snapshot_pop(snapshot->gobj());
}

void BrowserTabsStripView::redrawPills() {
  for (const auto& [id, pill] : pills_) pill->refresh();
}

void BrowserTabsStripView::applyTabWidth() {
  tabWidth_ = TabStripLayout::tabWidth(stripWidth_, tabCount_);
  for (const auto& [id, pill] : pills_) pill->setWidth(tabWidth_);
}

void BrowserTabsStripView::onWidthChanged(double width) {
  if (width == stripWidth_) return;
  stripWidth_ = width;
  // Pill sizes change the layout: apply them after this allocation, not inside it.
  widthIdle_.disconnect();
  widthIdle_ = Glib::signal_idle().connect([this] {
    applyTabWidth();
    return false;
  });
}

}  // namespace tamberlyne::chrome::gtk
