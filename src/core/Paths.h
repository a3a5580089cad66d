#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace tamberlyne::core {

// The program's folders under the XDG base directories ("tamberlyne" under each). Read from the environment at each
// call, so tests can point them at a temporary folder.
std::filesystem::path configDirectory();  // $XDG_CONFIG_HOME/tamberlyne
std::filesystem::path stateDirectory();   // $XDG_STATE_HOME/tamberlyne
std::filesystem::path cacheDirectory();   // $XDG_CACHE_HOME/tamberlyne

// Creates the folder (mode 0700) when missing; false when it cannot be made.
bool ensurePrivateDirectory(const std::filesystem::path& dir);

// Writes the file atomically (temporary file, fsync, rename) with mode 0600. False, with `error` set, on failure.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& contents, std::string* error = nullptr);

// Whole file as text; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

}  // namespace tamberlyne::core
