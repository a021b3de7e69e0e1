// The per-user folders, the settings file's JSON form on the edit model's field tables, and its reading and
// writing.
//
// Sections: paths · errors · JSON form · files.
#include "app/settings.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "backend/acceptance_smoke.hpp"
#include "base/fd.hpp"
#include "base/temp_file.hpp"
#include "base/utf8.hpp"
#include "pcap/json/fields.hpp"
#include "platform/files/atomic_file.hpp"

namespace tindral {

namespace fs = std::filesystem;

// [SECTION] Paths

namespace {

// An environment variable that is set and holds an absolute path.
std::optional<fs::path> absolute_env(const char* name) {
  // The result points into the process environment, so it is copied into a path before returning.
  const char* value = std::getenv(name);
  // An empty value fails here too, since its first character is the terminator. A relative value
  // such as "conf" counts as unset, which keeps the folder from depending on the working
  // directory.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// The current user's home folder in the user database; none without an entry or with an empty one.
std::optional<fs::path> user_database_home() {
  // sysconf gives -1 when the system states no size. The value is only a starting size, as the
  // loop below grows the buffer.
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit. From 1024 bytes the buffer doubles ten times to 1 MiB;
    // if that is still too small, the lookup ends as if there were no entry.
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    // pw_dir points into the local buffer, so the path has to take its own copy here.
    return fs::path(found->pw_dir);
  }
}

fs::path app_folder(const fs::path& base) { return base / "korvel-software" / "pcap-tindral"; }

// True when `path` is `root` or lies under it, component by component.
bool path_within(const fs::path& path, const fs::path& root) {
  // Without this test an empty root would have no components to compare and would contain every
  // path.
  if (path.empty() || root.empty()) return false;
  // Normalising resolves "." and ".." in the text alone, without touching the disk, so symbolic
  // links are not followed.
  const fs::path p = path.lexically_normal();
  const fs::path r = root.lexically_normal();
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // the empty last component of a trailing separator
    // Comparing whole components keeps "/a/bc" out of "/a/b", which a plain text prefix test would
    // let in. A path that ends before the root does, such as "/a", is outside as well.
    if (pi == p.end() || *pi != *ri) return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return fs::path(home);
  return user_database_home();
}

bool inside_app_folders(const AppPaths& paths, const fs::path& folder) {
  // The parents undo the last component that app_paths appends, so both are app_folder results. A
  // change to the layout there also changes what counts as inside.
  return path_within(folder, paths.settings_file.parent_path()) || path_within(folder, paths.index_dir.parent_path());
}

AppPaths app_paths() {
  const std::optional<fs::path> home = home_folder();
  fs::path config = absolute_env("XDG_CONFIG_HOME").value_or(home ? *home / ".config" : fs::path("."));
  fs::path cache = absolute_env("XDG_CACHE_HOME").value_or(home ? *home / ".cache" : system_temp_folder());
  return AppPaths{app_folder(config) / "settings.json", app_folder(cache) / "indexes"};
}

// [SECTION] Errors

std::string settings_error_text(const SettingsError& error) {
  switch (error.kind) {
    case SettingsError::Kind::Read: return "Failed to read settings file: " + error.detail;
    case SettingsError::Kind::Json: return "Settings file contains invalid JSON: " + error.detail;
    case SettingsError::Kind::Write: return "Failed to write settings file: " + error.detail;
  }
  // Reached only by a kind outside the enumerators. Leaving out a default case lets the compiler
  // point out a new kind that has no text.
  return error.detail;
}

// [SECTION] JSON form

namespace {

using pcap::json::FieldSpec;
using pcap::json::Presence;
using pcap::json::Value;
namespace json = pcap::json;

// The position of each name is the numeric value of its ThemeSetting, and both reading and writing
// rely on that. Reordering either one alone would swap themes in existing files.
constexpr std::array<std::string_view, 3> kThemeNames = {"dark", "light", "system"};

pcap::Result<ThemeSetting> read_theme(const Value& v) {
  if (v.type != json::Type::String) return pcap::fail(json::invalid_type(v, "a theme name"));
  for (std::size_t i = 0; i < kThemeNames.size(); ++i) {
    // The match is exact: "light" is found at index 1 and becomes ThemeSetting::Light, while
    // "Light" falls through to the error.
    if (v.text == kThemeNames[i]) return static_cast<ThemeSetting>(i);
  }
  return pcap::fail(json::unknown_variant(v, kThemeNames));
}

void write_theme(const ThemeSetting& theme, json::Writer& w) {
  const auto index = static_cast<std::size_t>(theme);
  // A value beyond the table is written as "dark" instead of reading past the array's end.
  w.string(index < kThemeNames.size() ? kThemeNames[index] : kThemeNames[0]);
}

// One table serves both reading and writing. A new field also changes the element count in the
// text that read_recent passes on.
const std::array<FieldSpec<RecentCapture>, 4> kRecentFields = {{
    json::field<&RecentCapture::name>("name", Presence::Required),
    json::field<&RecentCapture::path>("path", Presence::Required),
    json::field<&RecentCapture::packets>("packets", Presence::Required),
    json::field<&RecentCapture::opened_at_secs>("opened_at_secs", Presence::Required),
}};

pcap::Result<std::vector<RecentCapture>> read_recent(const Value& v) {
  return json::read_list(v, [](const Value& item) {
    return json::read_record(item, RecentCapture{}, kRecentFields, "struct RecentCapture",
                             "struct RecentCapture with 4 elements");
  });
}

void write_recent(const std::vector<RecentCapture>& recent, json::Writer& w) {
  w.begin_array();
  for (const RecentCapture& entry : recent) {
    w.begin_object();
    // write_fields adds only the members, so the braces around them are written here.
    json::write_fields(entry, kRecentFields, w);
    w.end_object();
  }
  w.end_array();
}

// The keys in the order they are written; the required ones are also checked for in this order.
const std::array<FieldSpec<AppSettings>, 9> kSettingsFields = {{
    json::field<&AppSettings::schema_version>("schema_version", Presence::Required),
    json::FieldOf<&AppSettings::theme>::with<read_theme, write_theme>("theme", Presence::Required),
    json::field<&AppSettings::language>("language", Presence::Optional),
    json::field<&AppSettings::left_rail_open>("left_rail_open", Presence::Required),
    json::field<&AppSettings::right_inspector_open>("right_inspector_open", Presence::Required),
    json::field<&AppSettings::auto_repair_checksums>("auto_repair_checksums", Presence::Required),
    json::field<&AppSettings::verify_after_export>("verify_after_export", Presence::Required),
    json::field<&AppSettings::anonymize_prefix>("anonymize_prefix", Presence::Required),
    json::FieldOf<&AppSettings::recent_captures>::with<read_recent, write_recent>("recent_captures",
                                                                                   Presence::Required),
}};

constexpr const char* kNotUtf8Text = "stream did not contain valid UTF-8";

pcap::Result<AppSettings> read_settings_value(const Value& v) {
  if (v.type != json::Type::Object) return pcap::fail(json::invalid_type(v, "struct AppSettings"));
  AppSettings settings;
  // Reading starts from the defaults, so an absent "language" stays empty. A key added to the
  // table as Required makes files saved without it fail to load; Optional lets them through.
  if (auto read = json::read_members(v, settings, kSettingsFields); !read) return pcap::fail(std::move(read.error()));
  return settings;
}

}  // namespace

SettingsResult<AppSettings> parse_settings_file(std::string_view bytes) {
  // Checked before any parsing, so wrong encoding is reported as a reading failure and not as
  // invalid JSON.
  if (!text::is_valid_utf8(bytes)) return unexpected(SettingsError{SettingsError::Kind::Read, kNotUtf8Text});
  auto settings = json::read_document(bytes, read_settings_value);
  if (!settings) return unexpected(SettingsError{SettingsError::Kind::Json, settings.error().text()});
  return std::move(*settings);
}

std::string serialize_settings(const AppSettings& settings) {
  std::string out;
  // Only a first capacity; a long list of recent captures grows the string past it.
  out.reserve(512);
  json::Writer writer(out, json::Layout::Pretty);
  writer.begin_object();
  json::write_fields(settings, kSettingsFields, writer);
  writer.end_object();
  return out;
}

// [SECTION] Files

namespace {

SettingsError read_error(int errnum) { return SettingsError{SettingsError::Kind::Read, os_error_message(errnum)}; }

}  // namespace

// The result has two layers to test: an error, success with an empty optional for a missing file,
// or success with the settings.
SettingsResult<std::optional<AppSettings>> load_settings(const fs::path& path) {
  // Non-blocking, so that a FIFO in the file's place never stalls the start; the descriptor is only read.
  int raw;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) {
    // ENOENT also covers a missing parent folder, as on a first start, so the caller can go on
    // with defaults.
    if (errno == ENOENT) return std::optional<AppSettings>();
    return unexpected(read_error(errno));
  }
  const Fd fd(raw);
  struct stat st {};
  // Asking the open descriptor, not the path, ensures that the file examined is the one read
  // below.
  if (::fstat(fd.get(), &st) != 0) return unexpected(read_error(errno));
  // Opening a folder read-only succeeds, so the error a read would give is produced here.
  if (S_ISDIR(st.st_mode)) return unexpected(read_error(EISDIR));
  if (!S_ISREG(st.st_mode)) {
    return unexpected(SettingsError{SettingsError::Kind::Read, "settings file is not a regular file"});
  }
  // The extra byte lets one pass prove the end: a 300-byte file gets a 301-byte buffer, and 300
  // filled is less than 301. It also keeps the size above zero for an empty file, so doubling
  // works.
  std::string bytes(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    auto got = read_up_to(fd.get(), std::as_writable_bytes(std::span<char>(bytes.data() + filled, bytes.size() - filled)));
    if (!got) return unexpected(SettingsError{SettingsError::Kind::Read, got.error().text()});
    filled += *got;
    if (filled < bytes.size()) break;  // the end came first
    bytes.resize(bytes.size() * 2);    // the file grew since fstat
  }
  // Cuts off the unused zero bytes, which would otherwise reach the parser as part of the text.
  bytes.resize(filled);
  auto settings = parse_settings_file(bytes);
  if (!settings) return unexpected(std::move(settings.error()));
  return std::optional<AppSettings>(std::move(*settings));
}

SettingsResult<void> write_settings(const fs::path& path, const AppSettings& settings) {
  auto written = platform::write_file_atomically(path.string(), serialize_settings(settings));
  if (!written) return unexpected(SettingsError{SettingsError::Kind::Write, written.error().text()});
  return {};
}

fs::path settings_backup_path(const fs::path& path) {
  fs::path backup = path;
  // Appends to the file name itself; replacing the extension would give "settings.bak", and a path
  // append would name a file inside a folder.
  backup += ".bak";
  return backup;
}

SettingsResult<void> keep_settings_backup(const fs::path& path) {
  // errno is looked at only after rename has failed, thanks to the short circuit.
  if (std::rename(path.c_str(), settings_backup_path(path).c_str()) == 0 || errno == ENOENT) return {};
  return unexpected(SettingsError{SettingsError::Kind::Write,
                                  "could not keep the existing file as settings.json.bak: " + os_error_message(errno)});
}

}  // namespace tindral
