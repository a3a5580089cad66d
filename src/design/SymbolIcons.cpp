/*
 * Translates the chrome's symbol image names into the icon theme's symbolic icon names through a
 * fixed lookup table.
 */
#include "design/SymbolIcons.h"

#include <array>
#include <utility>

namespace tamberlyne::design {

std::string symbolIconName(std::string_view systemImageName) {
  // The declared size of 19 equals the entry count. Several symbols may share one icon: the filled
  // and outlined warning triangles both map to dialog-warning-symbolic.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTable{{
      {"chevron.left", "go-previous-symbolic"},
      {"chevron.right", "go-next-symbolic"},
      {"arrow.clockwise", "view-refresh-symbolic"},
      {"xmark", "window-close-symbolic"},
      {"plus", "tab-new-symbolic"},
      {"arrow.triangle.2.circlepath", "emblem-synchronizing-symbolic"},
      {"square.on.square", "edit-copy-symbolic"},
      {"viewfinder", "camera-photo-symbolic"},
      {"square.grid.2x2", "view-app-grid-symbolic"},
      {"lock.fill", "channel-secure-symbolic"},
      {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
      {"globe", "network-workgroup-symbolic"},
      {"xmark.circle.fill", "edit-clear-symbolic"},
      {"ellipsis", "view-more-symbolic"},
      {"wifi.slash", "network-wireless-offline-symbolic"},
      {"network.slash", "network-offline-symbolic"},
      {"shield.slash", "security-low-symbolic"},
      {"lock.slash", "channel-insecure-symbolic"},
      {"exclamationmark.triangle", "dialog-warning-symbolic"},
  }};
  // A linear scan in table order; the first entry whose symbol equals the argument decides the
  // result.
  for (const auto& [symbol, icon] : kTable) {
    if (symbol == systemImageName) return std::string(icon);
  }
  // A name missing from the table comes back unchanged, e.g. "go-home-symbolic" is returned as is
  // and so names an icon directly.
  return std::string(systemImageName);
}

}  // namespace tamberlyne::design
