#pragma once
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "browser/BrowserWindowState.h"

namespace tamberlyne::browser::gtk {

// The save half of a screenshot: asks where to save the PNG, writes it in one piece, then shows it in the file
// manager. Failures are log lines only. Install with `BrowserWindowState::setScreenshotSaver(saver.asSaver())`.
class ScreenshotSaver {
 public:
  // Asks for a file: proposed name in, chosen path (none when cancelled) out, later, on the main loop. A choice that
  // cannot be used (its file cannot even be looked up) is a failed save, logged there and never answered.
  using AskForPath = std::function<void(const std::string& proposedName,
                                        std::function<void(std::optional<std::filesystem::path>)> answer)>;
  // Writes the bytes; an error description, or none on success.
  using WriteFile = std::function<std::optional<std::string>(const std::filesystem::path&, const PngBytes&)>;
  using Reveal = std::function<void(const std::filesystem::path&)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  ScreenshotSaver(AskForPath ask, WriteFile write, Reveal reveal, Clock clock = std::chrono::system_clock::now);
  // The real thing: the "Save Screenshot" dialog over `parent`, a file write, and the file manager.
  static ScreenshotSaver forWindow(GtkWindow* parent);

  void save(const PngBytes& png);
  BrowserWindowState::ScreenshotSaver asSaver() const;

 private:
  AskForPath ask_;
  WriteFile write_;
  Reveal reveal_;
  Clock clock_;
};

// Writes the whole file at once, replacing one the user chose to overwrite.
std::optional<std::string> writeFileInOnePiece(const std::filesystem::path& path, const PngBytes& bytes);
// Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1), else opens its folder.
void revealInFileManager(const std::filesystem::path& path);

}  // namespace tamberlyne::browser::gtk
