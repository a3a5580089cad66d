#pragma once
#include <gtkmm.h>

#include <functional>
#include <string>

#include "core/ScopedConnection.h"
#include "design/ThemeManager.h"
#include "design/gtk/ThemeClassBinding.h"

namespace tamberlyne::design::gtk {

// The root of a branded window's content: it themes its window (the gradient background, which also fills the
// title-bar area under a header bar with class `tb-titlebar-clear`, and the root class of the resolved scheme, so a
// settings preview recolours at once) and rebuilds its content whenever the theme manager's appearance identity
// changes (every commit and every cancellation, never a preview alone). The rebuild runs on idle, after the handler
// that caused it has returned, and several changes in one turn rebuild once.
class BrandThemedRoot : public Gtk::Box {
 public:
  // Builds the content; returns a widget made with Gtk::make_managed, which the root then owns.
  using ContentFactory = std::function<Gtk::Widget*()>;

  BrandThemedRoot(ThemeManager& themeManager, ContentFactory factory);
  ~BrandThemedRoot() override;

  Gtk::Widget* content() const { return content_; }
  // The identity the current content was built under.
  const std::string& contentIdentity() const { return contentIdentity_; }

 private:
  void build();
  void themeWindow();
  void onAppearanceChanged();

  ThemeManager& themeManager_;
  ContentFactory factory_;
  ThemeClassBinding binding_;
  Gtk::Widget* content_ = nullptr;
  std::string contentIdentity_;
  core::ScopedConnection appearanceConnection_;
  core::ScopedConnection idleConnection_;
  bool rebuildPending_ = false;
};

// The window-root theming step: puts a BrandThemedRoot with `factory`'s content into `window` and returns it.
BrandThemedRoot& applyAppTheme(Gtk::Window& window, ThemeManager& themeManager,
                               BrandThemedRoot::ContentFactory factory);

}  // namespace tamberlyne::design::gtk
