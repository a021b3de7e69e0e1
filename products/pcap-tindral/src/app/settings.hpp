// The persisted settings and the per-user folders: where the settings file and the index folder lie, the
// settings record with its recent captures, its JSON form, loading it at start and writing it whenever it
// changes. Only the UI thread reads and writes the settings file.
//
// Sections: paths · records · errors · JSON form · files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/recipe_presets.hpp"
#include "base/expected.hpp"

namespace tindral {

// [SECTION] Paths

struct AppPaths {
  std::filesystem::path settings_file;  // <config>/korvel-software/pcap-tindral/settings.json
  std::filesystem::path index_dir;      // <cache>/korvel-software/pcap-tindral/indexes
  friend bool operator==(const AppPaths&, const AppPaths&) = default;
};

// The configuration folder is XDG_CONFIG_HOME when it holds an absolute path, else ".config" in the home
// folder, else "."; the cache folder is XDG_CACHE_HOME when absolute, else ".cache" in the home folder, else
// the system's temporary folder (TMPDIR when set and not empty, else "/tmp"). The home folder is HOME when set
// and not empty, else the current user's entry in the user database (getpwuid_r), else none. A pure lookup:
// reads the environment and the user database, creates no folder, never fails.
AppPaths app_paths();

// The home folder: HOME when set and not empty, else the current user's entry in the user database, else none.
std::optional<std::filesystem::path> home_folder();

// True when `folder` is one of the program's own folders or lies inside one: the folder of the settings file
// and the folder that holds the index folder (where the example capture and live captures are written). A
// lexical test on absolute paths; empty paths are never inside. Never fails.
bool inside_app_folders(const AppPaths& paths, const std::filesystem::path& folder);

// [SECTION] Records

// The colour theme: the kit's dark or light preset, or whichever the desktop prefers.
enum class ThemeSetting : std::uint8_t { Dark = 0, Light = 1, System = 2 };

// One entry of the recent-captures list.
struct RecentCapture {
  std::string name;                  // the capture's display name
  std::string path;                  // the capture file's path as text
  std::uint64_t packets = 0;         // packet count when last opened or changed
  std::uint64_t opened_at_secs = 0;  // seconds since the Unix epoch
  friend bool operator==(const RecentCapture&, const RecentCapture&) = default;
};

// The most entries the recent-captures list keeps once a capture is recorded (a loaded file may hold more).
inline constexpr std::size_t kMaxRecentCaptures = 8;

// The settings record; the defaults are what applies when there is no file.
struct AppSettings {
  std::uint32_t schema_version = 1;    // read and written back, not otherwise used
  ThemeSetting theme = ThemeSetting::Dark;
  std::optional<std::string> language;  // a kit language code; absent: the start-up choice
  bool left_rail_open = true;
  bool right_inspector_open = true;
  bool auto_repair_checksums = true;  // repair checksums after packet edits
  bool verify_after_export = true;    // verify every exported capture
  std::string anonymize_prefix{kDefaultRecipeAnonymizePrefix};  // the IPv4 prefix of anonymising recipes
  std::vector<RecentCapture> recent_captures;                   // newest first
  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// [SECTION] Errors

struct SettingsError {
  enum class Kind : std::uint8_t { Read, Json, Write };
  Kind kind = Kind::Read;
  std::string detail;  // the I/O error's text, or the JSON reader's message with its position
  friend bool operator==(const SettingsError&, const SettingsError&) = default;
};

template <class T>
using SettingsResult = tindral::expected<T, SettingsError>;

// "Failed to read settings file: {}", "Settings file contains invalid JSON: {}" or "Failed to write settings
// file: {}" with the detail.
std::string settings_error_text(const SettingsError& error);

// [SECTION] JSON form

// The settings from the bytes of a settings file: the bytes must be UTF-8 (else Read, "stream did not contain
// valid UTF-8") and one JSON object (else Json with the reader's text). Every key but "language" must be
// there ("missing field `{}`", the first missing one in the order of the record); "language" may be missing
// or null; a key given twice is refused ("duplicate field `{}`"); unknown keys are skipped; "theme" is
// "dark", "light" or "system" exactly; each recent capture needs its four keys; integers fit their width.
// Positions follow as " at line {} column {}". Pure; memory bounded by the input.
SettingsResult<AppSettings> parse_settings_file(std::string_view bytes);

// The file's text: the keys in the order of the record, two-space indentation, one member or element per
// line, "[]" for no recent captures, null for no language, no line break after the closing brace. Pure.
std::string serialize_settings(const AppSettings& settings);

// [SECTION] Files

// Reads and parses the settings file. Nothing (no error) when the file does not exist; Read with the system's
// text for any other reading failure (a folder, a FIFO or a device in its place included; the file is opened
// without blocking), else parse_settings_file. Never writes anything.
SettingsResult<std::optional<AppSettings>> load_settings(const std::filesystem::path& path);

// Writes serialize_settings through the atomic writer (missing folders are made, the old file is replaced in
// one step). Any failure is Write with its text; the previous file then stays as it was.
SettingsResult<void> write_settings(const std::filesystem::path& path, const AppSettings& settings);

// The path a settings file that could not be loaded is kept under: "settings.json.bak" beside it.
std::filesystem::path settings_backup_path(const std::filesystem::path& path);

// Renames the settings file to settings_backup_path, replacing an older backup. A file that is no longer there
// is no failure (nothing is left to keep). Other failures are Write, "could not keep the existing file as
// settings.json.bak: {system's text}"; the file then stays where it is.
SettingsResult<void> keep_settings_backup(const std::filesystem::path& path);

}  // namespace tindral
