// Native file dialogs: the desktop portal "org.freedesktop.portal.FileChooser" over the session bus (sd-bus),
// and the program zenity when there is no session bus or no portal. Every open call returns at once; the
// dialog runs on a helper thread and completes a PendingResult.
//
// Sections: The dialog builder · Opening · The parts the tests reach.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialog/pending_result.hpp"

namespace platform {

// [SECTION] The dialog builder

struct FileDialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots; "*" matches every file
  friend bool operator==(const FileDialogFilter&, const FileDialogFilter&) = default;
};

// One dialog's configuration. The application keeps a base configuration (parent window, the programs used)
// and copies it for each dialog.
struct FileDialog {
  // The parent window in the portal's form ("x11:<hex id>" or "wayland:<handle>"); empty for none.
  std::string parent_window;
  // The fallback program: a bare name looked up on PATH, or a path.
  std::string zenity = "zenity";
  // Try the portal first (off: go straight to the fallback).
  bool use_portal = true;

  std::optional<std::string> title;
  std::optional<std::string> directory;
  std::optional<std::string> file_name;  // proposed name of a save dialog
  std::vector<FileDialogFilter> filters;

  FileDialog& set_title(std::string text) {
    title = std::move(text);
    return *this;
  }
  FileDialog& set_directory(std::string path) {
    directory = std::move(path);
    return *this;
  }
  FileDialog& set_file_name(std::string name) {
    file_name = std::move(name);
    return *this;
  }
  FileDialog& add_filter(std::string name, std::vector<std::string> extensions) {
    filters.push_back({std::move(name), std::move(extensions)});
    return *this;
  }
};

// [SECTION] Opening

// Each returns at once. The result is the chosen path (paths), or nothing (an empty list) when the user
// cancelled or no dialog could be shown at all; there is no error path. Paths are local file paths, decoded
// from the portal's file:// URIs.
PendingResult<std::optional<std::string>> pick_file(FileDialog dialog);
PendingResult<std::vector<std::string>> pick_files(FileDialog dialog);
PendingResult<std::optional<std::string>> pick_folder(FileDialog dialog);
PendingResult<std::optional<std::string>> save_file(FileDialog dialog);

// [SECTION] The parts the tests reach

enum class FileDialogMode { OpenFile, OpenFiles, Folder, Save };

// zenity's arguments for the dialog: --file-selection, then --save --confirm-overwrite, --multiple with a
// line-feed separator, or --directory; --title=, --filename= (the proposed path of a save, else the folder
// with a trailing "/"), and one --file-filter="Name | *.ext ..." per filter. Each is one argv element.
std::vector<std::string> zenity_arguments(const FileDialog& dialog, FileDialogMode mode);

// Runs the dialog to its end on the calling thread (portal, else zenity): what the helper thread does.
std::vector<std::string> run_file_dialog(const FileDialog& dialog, FileDialogMode mode);

// The local path of a "file://" URI with its percent escapes decoded; nothing for other URIs.
std::optional<std::string> file_uri_to_path(std::string_view uri);

}  // namespace platform
