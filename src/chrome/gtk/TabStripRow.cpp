/*
 * Lays out a row of tab pills and animates changes to it. Each pill gets its natural width, with
 * TabStripLayout::kSpacing between pills. size_allocate_vfunc turns those slots into TabRowMotion
 * frames and then into a per-pill transform and opacity. setPills swaps in the new list and either
 * moves dropped pills to leaving_ or unparents them at once. It also asks for one animated layout.
 * The FrameTicker calls step on each frame to advance the motion, drop pills whose leaving has
 * ended, and queue another allocation.
 */
#include "chrome/gtk/TabStripRow.h"

#include <algorithm>
#include <cmath>

#include "chrome/TabStripLayout.h"

namespace tamberlyne::chrome::gtk {

namespace {

// Compares by pill pointer, not by id.
bool listed(const std::vector<TabStripRow::Entry>& entries, const BrowserTabPillView* pill) {
  return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.second == pill; });
}

// Measured with no height constraint (-1), so this is the pill's unconstrained natural width.
int naturalWidth(const Gtk::Widget& widget) {
  int minimum = 0, natural = 0, ignored = 0;
  widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  return natural;
}

}  // namespace

// The ticker calls step with elapsed seconds; step answers whether the motion is still moving.
TabStripRow::TabStripRow() : ticker_(*this, [this](double seconds) { return step(seconds); }) {
  add_css_class("tb-tab-row");
  set_overflow(Gtk::Overflow::VISIBLE);
}

TabStripRow::~TabStripRow() {
  // The idle is disconnected first so dropGone can never run on a destroyed row.
  dropIdle_.disconnect();
  for (auto& [id, pill] : leaving_) pill->unparent();
  for (auto& [id, pill] : pills_) pill->unparent();
}

void TabStripRow::setPills(const std::vector<Entry>& pills, bool animate) {
  for (auto& entry : pills_) {
    if (listed(pills, entry.second)) continue;
    if (animate) {
      // A leaving pill stops taking pointer input but stays parented and drawn until its fade
      // ends.
      entry.second->set_can_target(false);
      leaving_.push_back(entry);
    } else {
      entry.second->unparent();
    }
  }
  // Only pills without a parent are adopted, since set_parent needs an unparented widget; pills
  // already in the row keep theirs.
  for (const auto& [id, pill] : pills)
    if (!pill->get_parent()) pill->set_parent(*this);
  pills_ = pills;
  // Used up by the next size_allocate_vfunc, which clears it.
  animateNextLayout_ = animate;
  queue_resize();
}

std::vector<BrowserTabPillView*> TabStripRow::pills() const {
  std::vector<BrowserTabPillView*> ordered;
  for (const auto& entry : pills_) ordered.push_back(entry.second);
  return ordered;
}

// Leaving pills that still have a frame go first, under everything. Present pills follow,
// stable-sorted by zIndex, so pills with equal z keep row order and the highest z is drawn last,
// on top.
std::vector<BrowserTabPillView*> TabStripRow::drawingOrder() const {
  std::vector<BrowserTabPillView*> order;
  for (const auto& [id, pill] : leaving_)
    if (motion_.frame(id)) order.push_back(pill);
  auto present = pills();
  std::stable_sort(present.begin(), present.end(),
                   [](const auto* a, const auto* b) { return a->look().zIndex < b->look().zIndex; });
  order.insert(order.end(), present.begin(), present.end());
  return order;
}

Gtk::SizeRequestMode TabStripRow::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

// Horizontally the natural widths are summed plus spacing between them: pills of 100, 120 and 80
// give 300 + 2 × kSpacing. Vertically the tallest pill wins. Leaving pills are not measured.
void TabStripRow::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  minimum = natural = 0;
  for (const auto& [id, pill] : pills_) {
    int childMinimum = 0, childNatural = 0, ignored = 0;
    pill->measure(orientation, -1, childMinimum, childNatural, ignored, ignored);
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      natural += childNatural;
    } else {
      natural = std::max(natural, childNatural);
    }
  }
  if (orientation == Gtk::Orientation::HORIZONTAL && pills_.size() > 1)
    natural += static_cast<int>(TabStripLayout::kSpacing) * static_cast<int>(pills_.size() - 1);
  // Every pill gets its natural size, so that is the least the row takes.
  minimum = natural;
}

void TabStripRow::size_allocate_vfunc(int rowWidth, int height, int) {
  // Places are laid out from the row's leading edge and taken to the widget's x only here: right to left, the
  // first pill stands at the right, new pills join at the left, and every move runs leftwards.
  const bool mirrored = get_direction() == Gtk::TextDirection::RTL;
  // Slots run from x = 0 in row order: widths 100 and 120 give x = 0 and x = 100 + kSpacing.
  std::vector<TabRowMotion::Slot> slots;
  double x = 0;
  for (const auto& [id, pill] : pills_) {
    const double width = naturalWidth(*pill);
    slots.push_back({id, x, width});
    x += width + TabStripLayout::kSpacing;
  }
  // Motion is animated only when a change asked for it and the ticker can animate; otherwise pills
  // jump to their slots.
  motion_.layOut(slots, animateNextLayout_ && ticker_.animates());
  animateNextLayout_ = false;
  if (motion_.isMoving()) ticker_.start();

  const auto place = [&](const core::Uuid& id, BrowserTabPillView& pill) {
    const auto frame = motion_.frame(id);
    if (!frame) return;
    // The frame width is rounded to whole pixels and clamped at zero.
    const float w = static_cast<float>(std::max(0.0, std::round(frame->width)));
    const float h = static_cast<float>(height);
    // Mirroring uses the final width: in a 500-wide row, a frame at x 0 and width 100 starts at
    // 400.
    const double left = mirrored ? rowWidth - frame->x - w : frame->x;
    // Translate to the pill's centre, scale, translate back, so a pill that is growing or
    // shrinking stays centred on its slot.
    graphene_point_t centre = GRAPHENE_POINT_INIT(static_cast<float>(left) + w / 2, h / 2);
    GskTransform* transform = gsk_transform_translate(nullptr, &centre);
    transform = gsk_transform_scale(transform, static_cast<float>(frame->scale), static_cast<float>(frame->scale));
    graphene_point_t back = GRAPHENE_POINT_INIT(-w / 2, -h / 2);
    transform = gsk_transform_translate(transform, &back);
    pill.set_opacity(frame->opacity);
    gtk_widget_allocate(GTK_WIDGET(pill.gobj()), static_cast<int>(w), height, -1, transform);  // takes the transform
  };
  // A pill with no frame is neither allocated nor changed.
  for (const auto& [id, pill] : leaving_) place(id, *pill);
  for (const auto& [id, pill] : pills_) place(id, *pill);
  // A pill whose leaving ended here (a layout without motion) is let go after the layout, not inside it.
  const bool gone = std::any_of(leaving_.begin(), leaving_.end(), [this](const Entry& e) { return !motion_.frame(e.first); });
  // The idle is connected at most once; returning false removes it after a single run.
  if (gone && !dropIdle_.connected()) {
    dropIdle_ = Glib::signal_idle().connect([this] {
      dropGone();
      return false;
    });
  }
}

void TabStripRow::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  // Pills left out of drawingOrder (leaving pills without a frame) are not drawn.
  for (auto* pill : drawingOrder()) snapshot_child(*pill, snapshot);
}

bool TabStripRow::step(double seconds) {
  // The drop runs after the advance so pills whose leaving ended in this step are let go now, and
  // queue_allocate applies the new frames.
  const bool moving = motion_.advance(seconds);
  dropGone();
  queue_allocate();
  return moving;
}

void TabStripRow::dropGone() {
  // Only leaving pills without a frame are unparented and removed; the rest keep fading.
  std::erase_if(leaving_, [this](const Entry& entry) {
    if (motion_.frame(entry.first)) return false;
    entry.second->unparent();
    return true;
  });
}

}  // namespace tamberlyne::chrome::gtk
