#include "app/RendererChoice.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tamberlyne::app {
namespace {

// Mesa's reading of a boolean variable.
bool isTrue(const char* value) {
  if (!value) return false;
  for (const char* yes : {"1", "true", "yes", "y"})
    if (::strcasecmp(value, yes) == 0) return true;
  return false;
}

}  // namespace

std::optional<std::string> preferredRenderer(const char* userRenderer, const char* alwaysSoftwareGL,
                                             bool gpuDevice) {
  if (userRenderer && *userRenderer) return std::nullopt;
  if (!gpuDevice || isTrue(alwaysSoftwareGL)) return "cairo";
  return std::nullopt;
}

bool hasGpuDevice() {
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidia0", error)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return false;
}

void applyPreferredRenderer() {
  if (const auto renderer = preferredRenderer(std::getenv("GSK_RENDERER"), std::getenv("LIBGL_ALWAYS_SOFTWARE"),
                                              hasGpuDevice()))
    ::setenv("GSK_RENDERER", renderer->c_str(), 0);
}

}  // namespace tamberlyne::app
