/*
 * Implements the GTK appearance host: it follows the desktop's colour scheme through the XDG
 * desktop portal's Settings interface when that answers, and otherwise through a theme name ending
 * in -dark, and mirrors the applied or previewed mode into GTK's prefer-dark setting for stock
 * widgets. The portal is reached asynchronously; a shared Portal record holds its answer and
 * callbacks hold it weakly, so they do nothing once the host is gone. refreshStockVariant does
 * nothing until applyAppearanceToAllWindows has run.
 */
#include "design/gtk/GtkAppearanceHost.h"

#include "core/Logger.h"

namespace tamberlyne::design::gtk {

namespace {
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";

// The portal wraps the value in one or two variants depending on its version.
std::optional<std::uint32_t> colorSchemeValue(GVariant* value) {
  // The loop peels every variant layer, each autoptr releasing its layer; any type but uint32
  // gives nullopt.
  g_autoptr(GVariant) current = g_variant_ref(value);
  while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
    g_autoptr(GVariant) outer = g_steal_pointer(&current);
    current = g_variant_get_variant(outer);
  }
  if (!g_variant_is_of_type(current, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(current);
}

ColorScheme schemeFromThemeName() {
  const auto settings = Gtk::Settings::get_default();
  if (!settings) return ColorScheme::light;
  const Glib::ustring name = settings->property_gtk_theme_name().get_value();
  const std::string lower = name.lowercase();
  // Case-insensitive suffix test: a name like "Example-Dark" reads as dark, one without the suffix
  // or shorter than five characters as light.
  return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "-dark") == 0 ? ColorScheme::dark
                                                                                 : ColorScheme::light;
}
}  // namespace

// Lives as long as the longest of the host and its pending bus calls; the calls find the host through `owner`.
struct GtkAppearanceHost::Portal {
  GtkAppearanceHost* owner = nullptr;
  Glib::RefPtr<Gio::DBus::Proxy> proxy;
  std::optional<ColorScheme> scheme;
};

// The theme name is read here so systemColorScheme has an answer before the portal replies.
GtkAppearanceHost::GtkAppearanceHost() : portal_(std::make_shared<Portal>()), themeNameScheme_(schemeFromThemeName()) {
  portal_->owner = this;
  // Where there is no portal, the desktop announces a new colour scheme by switching the theme (XSettings).
  if (const auto settings = Gtk::Settings::get_default()) {
    themeNameWatch_ = settings->property_gtk_theme_name().signal_changed().connect([this] { takeThemeName(); });
  }
  // Callbacks capture a weak pointer to the record, not the host; they reach the host through
  // owner, which the destructor clears.
  std::weak_ptr<Portal> weak = portal_;
  Gio::DBus::Proxy::create_for_bus(
      Gio::DBus::BusType::SESSION, kPortalName, kPortalPath, kSettingsInterface,
      [weak](const Glib::RefPtr<Gio::AsyncResult>& result) {
        Glib::RefPtr<Gio::DBus::Proxy> proxy;
        try {
          proxy = Gio::DBus::Proxy::create_for_bus_finish(result);
        } catch (const Glib::Error&) {
          return;  // no session bus: the desktop reads as light
        }
        auto portal = weak.lock();
        if (!portal || !proxy) return;
        portal->proxy = proxy;
        // Subscribed before Read is sent, so a change arriving between the two is not missed.
        proxy->signal_signal().connect([weak](const Glib::ustring&, const Glib::ustring& signal,
                                              const Glib::VariantContainerBase& parameters) {
          auto p = weak.lock();
          // SettingChanged carries namespace, key and value; other signals and other settings are
          // ignored.
          if (!p || !p->owner || signal != "SettingChanged" || parameters.get_n_children() < 3) return;
          Glib::VariantBase ns, key, value;
          parameters.get_child(ns, 0);
          parameters.get_child(key, 1);
          parameters.get_child(value, 2);
          if (ns.get_type_string() != "s" || key.get_type_string() != "s") return;
          if (g_strcmp0(g_variant_get_string(ns.gobj(), nullptr), kAppearanceNamespace) != 0 ||
              g_strcmp0(g_variant_get_string(key.gobj(), nullptr), kColorSchemeKey) != 0) {
            return;
          }
          if (const auto v = colorSchemeValue(const_cast<GVariant*>(value.gobj()))) p->owner->takePortalValue(*v);
        });
        const auto args = Glib::VariantContainerBase::create_tuple(
            {Glib::Variant<Glib::ustring>::create(kAppearanceNamespace),
             Glib::Variant<Glib::ustring>::create(kColorSchemeKey)});
        proxy->call(
            "Read",
            [weak, proxy](const Glib::RefPtr<Gio::AsyncResult>& readResult) {
              try {
                const auto reply = proxy->call_finish(readResult);
                auto p = weak.lock();
                if (!p || !p->owner || reply.get_n_children() < 1) return;
                Glib::VariantBase value;
                reply.get_child(value, 0);
                if (const auto v = colorSchemeValue(const_cast<GVariant*>(value.gobj()))) {
                  p->owner->takePortalValue(*v);
                }
              } catch (const Glib::Error&) {
                // No portal or no such setting: keep what the theme name says.
              }
            },
            args, 2000);
      },
      {}, Gio::DBus::ProxyFlags::DO_NOT_LOAD_PROPERTIES);
}

// Clearing owner keeps callbacks still holding the Portal from calling into a destroyed host.
GtkAppearanceHost::~GtkAppearanceHost() { portal_->owner = nullptr; }

// A portal answer, once received, takes precedence over the theme name.
ColorScheme GtkAppearanceHost::systemColorScheme() const { return portal_->scheme.value_or(themeNameScheme_); }

std::optional<ColorScheme> GtkAppearanceHost::portalColorScheme() const { return portal_->scheme; }

void GtkAppearanceHost::takePortalValue(std::uint32_t colorScheme) {
  // Only 1 reads as dark; every other value reads as light.
  const ColorScheme scheme = colorScheme == 1 ? ColorScheme::dark : ColorScheme::light;
  // Compared before storing, so the first portal value emits only when it disagrees with what the
  // theme name said.
  const bool changed = systemColorScheme() != scheme;
  portal_->scheme = scheme;
  if (!changed) return;
  refreshStockVariant();
  systemColorSchemeChanged_.emit();
}

void GtkAppearanceHost::takeThemeName() {
  const ColorScheme before = systemColorScheme();
  themeNameScheme_ = schemeFromThemeName();
  if (systemColorScheme() == before) return;  // unchanged, or the portal speaks for the desktop
  refreshStockVariant();
  systemColorSchemeChanged_.emit();
}

void GtkAppearanceHost::applyAppearanceToAllWindows(AppearanceMode mode) {
  appliedMode_ = mode;
  // A commit or cancellation ends any preview here, which is why ThemeManager skips
  // previewAppearance while returning_ is set.
  previewedMode_.reset();
  refreshStockVariant();
}

void GtkAppearanceHost::previewAppearance(std::optional<AppearanceMode> mode) {
  previewedMode_ = mode;
  refreshStockVariant();
}

void GtkAppearanceHost::refreshStockVariant() {
  // Before the first apply, GTK's setting is left untouched.
  if (!appliedMode_) return;
  const auto settings = Gtk::Settings::get_default();
  if (!settings) return;
  bool dark = false;
  // Example: applied system with a dark preview gives dark whatever the desktop says; without a
  // preview, system follows systemColorScheme.
  switch (previewedMode_.value_or(*appliedMode_)) {
    case AppearanceMode::light: dark = false; break;
    case AppearanceMode::dark: dark = true; break;
    case AppearanceMode::system: dark = systemColorScheme() == ColorScheme::dark; break;
  }
  // Setting the property notifies even when the value is the same, and GTK then parses its whole theme again (some
  // 80 million instructions, once at start-up and once per appearance change otherwise).
  auto preferDark = settings->property_gtk_application_prefer_dark_theme();
  if (preferDark.get_value() != dark) preferDark = dark;
}

}  // namespace tamberlyne::design::gtk
