/*
 * Works out the program's XDG folders from the environment and does whole-file reads and atomic
 * private writes. Each directory function calls base with its variable and home-relative fallback,
 * then appends "tamberlyne". Writes go through GLib, which writes a temporary file and renames it
 * over the target. Reads give the whole file or none, so callers can tell "missing or unreadable"
 * from "empty".
 */
#include "core/Paths.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tamberlyne::core {
namespace {

std::filesystem::path base(const char* variable, const char* fallbackUnderHome) {
  // The variable counts only when it is set, non-empty and absolute; XDG_CONFIG_HOME="conf" is
  // ignored, giving $HOME/.config.
  if (const char* value = std::getenv(variable); value && *value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  // An empty or unset HOME falls back to GLib's own idea of the home folder.
  return std::filesystem::path(home && *home ? home : g_get_home_dir()) / fallbackUnderHome;
}

}  // namespace

std::filesystem::path configDirectory() { return base("XDG_CONFIG_HOME", ".config") / "tamberlyne"; }
std::filesystem::path stateDirectory() { return base("XDG_STATE_HOME", ".local/state") / "tamberlyne"; }
std::filesystem::path cacheDirectory() { return base("XDG_CACHE_HOME", ".cache") / "tamberlyne"; }

bool ensurePrivateDirectory(const std::filesystem::path& dir) {
  // Also succeeds when the folder already exists; mode 0700 applies only to folders it creates, so
  // an existing folder keeps its mode.
  return g_mkdir_with_parents(dir.c_str(), 0700) == 0;
}

bool writeFileAtomically(const std::filesystem::path& file, const std::string& contents, std::string* error) {
  g_autoptr(GError) gerror = nullptr;
  // CONSISTENT writes a temporary file and renames it, so readers see the old or the new contents;
  // DURABLE adds the syncs that make the rename survive a crash.
  const auto flags = static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
  const gboolean ok = g_file_set_contents_full(file.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                                               flags, 0600, &gerror);
  if (!ok) {
    // Only GError's message is copied out; without a GError the text is a generic one.
    if (error) *error = gerror ? gerror->message : "unknown error";
    return false;
  }
  return true;
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  // An empty file leaves the stream good and gives an empty string, not none.
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

}  // namespace tamberlyne::core
