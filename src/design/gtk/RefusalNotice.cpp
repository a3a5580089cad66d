/*
 * Builds a revealer holding a card with a warning icon beside a wrapping label. The revealer is
 * shown or hidden depending on whether say receives a reason.
 */
#include "design/gtk/RefusalNotice.h"

#include "design/AppTypography.h"
#include "design/StyleSheet.h"

namespace tamberlyne::design::gtk {

namespace {

// gtkmm 4.8 cannot set a widget's accessible role, which is fixed at construction.
Gtk::Box* makeAlertBox() {
  // The alert role is set through g_object_new because it can only be given while the object is
  // being created.
  auto* box = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing",
                                                   10, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr));
  // Wrapped as managed, so the revealer owns the box once it becomes the revealer's child.
  return Gtk::manage(Glib::wrap(GTK_BOX(box)));
}

}  // namespace

RefusalNotice::RefusalNotice() : box_(makeAlertBox()) {
  box_->add_css_class("tb-card");
  icon_.set_from_icon_name("dialog-warning-symbolic");
  icon_.add_css_class("tb-text-danger");
  icon_.set_margin_start(16);
  label_.add_css_class(StyleSheet::fontClass(TypographyRole::textBody2));
  label_.add_css_class("tb-text-primary");
  label_.set_wrap(true);
  label_.set_selectable(false);
  label_.set_margin_top(10);
  label_.set_margin_bottom(10);
  label_.set_margin_end(16);
  box_->append(icon_);
  box_->append(label_);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(box_->gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label_.gobj(),
                                 nullptr, -1);
  set_child(*box_);
  // The notice starts hidden, with empty text.
  say(std::nullopt);
}

void RefusalNotice::say(const std::optional<std::string>& reason) {
  if (reason) label_.set_text(*reason);
  set_reveal_child(reason.has_value());
  set_visible(reason.has_value());
  // While hidden, the notice also stops taking pointer input, so clicks reach what lies beneath
  // it.
  set_can_target(reason.has_value());
  if (!reason) label_.set_text("");
}

}  // namespace tamberlyne::design::gtk
