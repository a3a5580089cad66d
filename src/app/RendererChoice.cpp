/*
 * Decides, before GTK starts, whether to force GTK's cairo renderer and turn GDK's OpenGL off,
 * based on the environment and the device nodes under /dev. `preferredRenderer` and
 * `withGlDisabled` take the variable values as arguments and read nothing else.
 * `applyPreferredRenderer` reads the environment and `hasGpuDevice`, then writes both variables.
 */
#include "app/RendererChoice.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tamberlyne::app {
namespace {

// Mesa's reading of a boolean variable.
bool isTrue(const char* value) {
  // An unset variable reads as false; matching ignores case, so "TRUE" or "Yes" also count.
  if (!value) return false;
  for (const char* yes : {"1", "true", "yes", "y"})
    if (::strcasecmp(value, yes) == 0) return true;
  return false;
}

}  // namespace

std::optional<std::string> preferredRenderer(const char* userRenderer, const char* alwaysSoftwareGL,
                                             bool gpuDevice) {
  // Any non-empty GSK_RENDERER wins; an empty one counts as unset.
  if (userRenderer && *userRenderer) return std::nullopt;
  if (!gpuDevice || isTrue(alwaysSoftwareGL)) return "cairo";
  return std::nullopt;
}

std::string withGlDisabled(const char* gdkDebug) {
  constexpr std::string_view kGlDisable = "gl-disable";
  const std::string flags = gdkDebug ? gdkDebug : "";
  // GDK reads a list of flags separated by commas, colons, semicolons or spaces.
  std::size_t start = 0;
  // The `<=` lets the last, possibly empty, token be checked: for "a,gl-disable" the second pass
  // matches and the flags return unchanged, while "a" becomes "a,gl-disable".
  while (start <= flags.size()) {
    const std::size_t end = std::min(flags.find_first_of(",:; ", start), flags.size());
    if (std::string_view(flags).substr(start, end - start) == kGlDisable) return flags;
    start = end + 1;
  }
  return flags.empty() ? std::string(kGlDisable) : flags + "," + std::string(kGlDisable);
}

bool hasGpuDevice() {
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidia0", error)) return true;
  // With an error code, a missing /dev/dri gives an end iterator, so the loop ends and the
  // function returns false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return false;
}

void applyPreferredRenderer() {
  // GSK_RENDERER is set without overwriting (0); GDK_DEBUG is overwritten with the extended list.
  if (const auto renderer = preferredRenderer(std::getenv("GSK_RENDERER"), std::getenv("LIBGL_ALWAYS_SOFTWARE"),
                                              hasGpuDevice())) {
    ::setenv("GSK_RENDERER", renderer->c_str(), 0);
    ::setenv("GDK_DEBUG", withGlDisabled(std::getenv("GDK_DEBUG")).c_str(), 1);
  }
}

}  // namespace tamberlyne::app
