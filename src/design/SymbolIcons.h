#pragma once
#include <string>
#include <string_view>

namespace tamberlyne::design {

// Symbol image names used by the chrome, mapped onto the icon theme's symbolic icon names. A name not in the table
// is passed through unchanged, so an icon-theme name works as well.
std::string symbolIconName(std::string_view systemImageName);

}  // namespace tamberlyne::design
