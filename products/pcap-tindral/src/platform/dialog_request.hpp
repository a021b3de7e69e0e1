// The application's file dialogs: the description of one dialog (filters, title, starting folder), the fixed
// catalogue of the nine dialogs with their titles, filters and proposed names, and the adapter that opens a
// description as a native dialog returning a pending result that the controller polls each frame.
//
// Sections: Records · Building a request · The catalogue · Opening.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "dialog/file_dialog.hpp"

namespace tindral {

// [SECTION] Records

// One entry of a dialog's file-type list.
struct DialogFilter {
  std::string name;                     // trimmed, never empty
  std::vector<std::string> extensions;  // normalised, sorted by byte order, no duplicates, never empty
  friend bool operator==(const DialogFilter&, const DialogFilter&) = default;
};

struct DialogFilterError {
  enum class Kind { EmptyName, InvalidExtension, NoExtensions };
  Kind kind = Kind::EmptyName;
  std::string extension;  // InvalidExtension: the offending text as given
  friend bool operator==(const DialogFilterError&, const DialogFilterError&) = default;
};

// One dialog before it is shown. A new request has nothing set.
struct DialogRequest {
  std::vector<DialogFilter> filters;         // in the order added
  std::optional<std::string> title;          // absent when set to a blank text
  std::optional<std::string> directory;      // absent when set to an empty path
  std::optional<std::string> all_files_label;  // adds a filter of "*" after the others
  friend bool operator==(const DialogRequest&, const DialogRequest&) = default;
};

// What a dialog is for, with its request.
struct DialogPick {
  enum class Kind { File, Save, Folder };
  Kind kind = Kind::File;
  DialogRequest request;
  std::string default_name;  // Save: the proposed file name
  friend bool operator==(const DialogPick&, const DialogPick&) = default;
};

enum class DialogKind : std::uint8_t {
  OpenCapture = 0,
  ExportPcap = 1,
  ExportPcapng = 2,
  ExportManifest = 3,
  ExportPdf = 4,
  SaveBriefMarkdown = 5,
  SaveBriefJson = 6,
  SaveRecipe = 7,
  LoadRecipe = 8,
};

// The kind of a byte; a value outside the table is OpenCapture.
DialogKind dialog_kind_from_byte(std::uint8_t value);

// [SECTION] Building a request

// Trims white space, drops every leading ".", lower-cases ASCII letters; the rest must be ASCII letters,
// digits, "_" or "-". Fails with the text as given ("", ".", "a/b", "tar.gz", "p cap").
tindral::expected<std::string, std::string> normalize_extension(std::string_view text);

// A filter from a label and extensions: trimmed name (EmptyName when blank), each extension normalised
// (the first failure gives InvalidExtension), sorted without duplicates (NoExtensions when none).
tindral::expected<DialogFilter, DialogFilterError> dialog_filter_new(std::string_view name,
                                                                     const std::vector<std::string>& extensions);

DialogRequest dialog_set_title(DialogRequest request, std::string_view title);
DialogRequest dialog_set_directory(DialogRequest request, std::string directory);
DialogRequest push_filter(DialogRequest request, DialogFilter filter);

// [SECTION] The catalogue

// The basis of the proposed names: the capture name without one ".pcapng", ".pcap" or ".cap" ending (exact
// case), trimmed, with every character that is not a letter, a digit or "_" replaced by "-"; "capture" when
// nothing is left. "Branch Office.pcapng" gives "Branch-Office", "trace.PCAP" gives "trace-PCAP".
std::string capture_stem(std::string_view capture_name);

// The dialog of a kind: its title, its one filter, the starting folder when given, and for the save kinds
// the proposed name made from the capture stem.
DialogPick dialog_request_for_kind(DialogKind kind, const std::optional<std::string>& directory,
                                   std::string_view capture_name);

// [SECTION] Opening

// A copy of the base configuration with the request's title, folder and filters (the all-files filter last).
platform::FileDialog build_native_dialog(const platform::FileDialog& dialog_template, const DialogRequest& request);

// Opens the dialog of the pick; returns at once. The result is the chosen path, or nothing on cancel.
platform::PendingResult<std::optional<std::string>> pick_one_async(const platform::FileDialog& dialog_template,
                                                                   const DialogPick& pick);

// Opens a several-files dialog; the result lists the chosen paths (empty on cancel).
platform::PendingResult<std::vector<std::string>> pick_files_async(const platform::FileDialog& dialog_template,
                                                                   const DialogRequest& request);

// The single result as a list: empty when cancelled, else the one path. The controller polls only this kind.
platform::PendingResult<std::vector<std::string>> dialog_client_future(
    platform::PendingResult<std::optional<std::string>> pending);

}  // namespace tindral
