/*
 * Builds the error page laid over a tab's web view: a centred frame holding one block with an
 * icon, four wrapping texts and a retry button. The constructor styles and assembles all widgets
 * once. setPresentation fills the icon and texts from a NavigationErrorPresentation and hides the
 * suggestion when there is none. setRetrying swaps the button's title and disables it while a
 * retry loads. Pressing the button runs the callback given to the constructor.
 */
#include "browser/gtk/NavigationErrorView.h"

#include "design/AppTypography.h"
#include "design/StyleSheet.h"
#include "design/SymbolIcons.h"

namespace tamberlyne::browser::gtk {
namespace {

constexpr int kMaxBlockWidth = 520;
// The frame's limit adds the padding on both sides: 520 + 2 × 28 = 576.
constexpr int kBlockPadding = 28;

void styleText(Gtk::Label& label, design::TypographyRole role, const char* colourClass) {
  label.add_css_class(design::StyleSheet::fontClass(role));
  label.add_css_class(colourClass);
  label.set_wrap(true);
  // Breaks between words, and inside a word only when it alone is wider than the line, so a long
  // address still wraps.
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_xalign(0);
  label.set_halign(Gtk::Align::FILL);
  label.set_justify(Gtk::Justification::LEFT);
  label.set_max_width_chars(1);  // wrap at the block's width, not at the text's natural one
}

}  // namespace

NavigationErrorView::NavigationErrorView(std::function<void()> onRetry)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      retry_("Try Again", design::TamberlyneButtonStyle::ButtonType::primaryLarge, design::CustomWidth::fixed(160), 38,
             false, std::move(onRetry)),
      frame_(kMaxBlockWidth + 2 * kBlockPadding) {
  add_css_class("tb-error-page");
  add_css_class("tb-window-gradient");
  set_hexpand(true);
  set_vexpand(true);
  set_can_target(true);
  // Gives the whole page one name for assistive technologies.
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Error page", -1);

  // The block is 520 wide at most (the padding comes on top) and narrows with the page, its texts wrapping.
  frame_.set_halign(Gtk::Align::CENTER);
  frame_.set_valign(Gtk::Align::CENTER);
  frame_.set_vexpand(true);
  frame_.setChild(block_);
  // Sets the same 28-pixel padding on all four sides through member-function pointers.
  for (auto margin : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                      &Gtk::Widget::set_margin_end})
    (block_.*margin)(kBlockPadding);

  icon_.set_pixel_size(44);
  icon_.set_halign(Gtk::Align::START);
  icon_.add_css_class("tb-text-secondary");
  // Hidden from assistive technologies; the headline carries the meaning.
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon_.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);

  styleText(title_, design::TypographyRole::title1, "tb-text-primary");
  // The headline is the page's heading for assistive technologies (before the label is realized: the role is fixed
  // from then on).
  g_object_set(title_.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, nullptr);
  styleText(message_, design::TypographyRole::textBody1, "tb-text-secondary");
  styleText(suggestion_, design::TypographyRole::textBody1, "tb-text-secondary");
  styleText(diagnostic_, design::TypographyRole::textCaption, "tb-text-secondary");
  diagnostic_.set_opacity(0.8);
  // Selectable so the engine's domain and code can be copied for support.
  diagnostic_.set_selectable(true);
  texts_.append(title_);
  texts_.append(message_);
  texts_.append(suggestion_);
  texts_.append(diagnostic_);

  retry_.set_halign(Gtk::Align::START);
  block_.append(icon_);
  block_.append(texts_);
  block_.append(retry_);
  append(frame_);
}

void NavigationErrorView::setPresentation(const NavigationErrorPresentation& presentation) {
  icon_.set_from_icon_name(design::symbolIconName(presentation.symbolName));
  title_.set_text(presentation.title);
  message_.set_text(presentation.message);
  suggestion_.set_text(presentation.suggestion.value_or(""));
  // Hidden as well as emptied, so an absent suggestion leaves no empty row in the text column.
  suggestion_.set_visible(presentation.suggestion.has_value());
  diagnostic_.set_text(presentation.diagnosticCode);
}

void NavigationErrorView::setRetrying(bool isRetrying) {
  retry_.setTitle(isRetrying ? "Loading…" : "Try Again");
  // The button stays disabled until setRetrying(false) restores both its title and its state.
  retry_.setDisabled(isRetrying);
}

}  // namespace tamberlyne::browser::gtk
