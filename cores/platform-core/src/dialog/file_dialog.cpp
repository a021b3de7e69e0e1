// Native file dialogs. Sections: URIs · Zenity · The portal · Opening.
#include "dialog/file_dialog.hpp"

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/random.h>
#include <thread>

#include <systemd/sd-bus.h>

#include "base/file_uri.hpp"
#include "platform/bus/sd_bus_owners.hpp"
#include "platform/process/process_runner.hpp"

namespace platform {

// [SECTION] URIs

std::optional<std::string> file_uri_to_path(std::string_view uri) {
  return tindral::file_uri_to_path(uri, tindral::BrokenEscape::Keep);
}

// [SECTION] Zenity

std::vector<std::string> zenity_arguments(const FileDialog& dialog, FileDialogMode mode) {
  std::vector<std::string> args{"--file-selection"};
  switch (mode) {
    case FileDialogMode::Save:
      args.push_back("--save");
      args.push_back("--confirm-overwrite");
      break;
    case FileDialogMode::OpenFiles:
      args.push_back("--multiple");
      // run_zenity splits the output at newlines. Zenity's default separator, a vertical bar, is
      // more likely to occur in a file name.
      args.push_back("--separator=\n");
      break;
    case FileDialogMode::Folder:
      args.push_back("--directory");
      break;
    case FileDialogMode::OpenFile:
      break;
  }
  if (dialog.title) args.push_back("--title=" + *dialog.title);
  std::string start;
  if (dialog.directory) {
    start = *dialog.directory;
    // The final slash tells zenity to open inside the folder instead of selecting it in its
    // parent. Directory "/tmp" gives "/tmp/", and when saving with the name "a.pcap" it gives
    // "/tmp/a.pcap".
    if (!start.ends_with('/')) start.push_back('/');
  }
  if (mode == FileDialogMode::Save && dialog.file_name) start += *dialog.file_name;
  if (!start.empty()) args.push_back("--filename=" + start);
  for (const auto& filter : dialog.filters) {
    std::string patterns;
    for (const auto& ext : filter.extensions) {
      if (!patterns.empty()) patterns.push_back(' ');
      // A filter named "Captures" with pcap and pcapng becomes "Captures | *.pcap *.pcapng". The
      // extension "*" stays bare, since "*.*" would leave out names without a dot.
      patterns += ext == "*" ? std::string("*") : "*." + ext;
    }
    args.push_back("--file-filter=" + filter.name + " | " + patterns);
  }
  return args;
}

namespace {

// zenity prints the chosen path (paths, one per line) and exits 0; Cancel and Escape exit 1. Its warnings
// on standard error are not ours to show.
std::vector<std::string> run_zenity(const FileDialog& dialog, FileDialogMode mode) {
  auto out = run_program(system_process_runner(), dialog.zenity, zenity_arguments(dialog, mode), Stdio::Pipe,
                         Stdio::Null);
  std::vector<std::string> paths;
  // A zenity that could not be started and a cancelled dialog look the same to the caller: no
  // paths.
  if (!out || !out->status.success()) return paths;
  std::string_view text = out->out;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    if (!line.empty()) paths.emplace_back(line);
    // The last line may lack its newline; substr has then already taken the whole rest.
    if (eol == std::string_view::npos) break;
    text = text.substr(eol + 1);
  }
  if (mode != FileDialogMode::OpenFiles && paths.size() > 1) paths.resize(1);
  return paths;
}

// [SECTION] The portal

struct Response {
  // Kept apart from paths because a cancelled dialog also answers, with no paths; run_portal waits
  // on this flag alone.
  bool arrived = false;
  std::vector<std::string> paths;
};

// The Request.Response signal: response code 0 with "uris" gives the chosen files; any other code (1 user
// cancel, 2 other end, as Escape gives) and a reply without a file URI give none.
int on_response(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* response = static_cast<Response*>(userdata);
  // Set before anything is parsed, so that a cancelled or malformed answer still ends the wait in
  // run_portal.
  response->arrived = true;
  std::uint32_t code = 1;
  if (sd_bus_message_read(m, "u", &code) < 0 || code != 0) return 0;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) break;
    if (key && std::strcmp(key, "uris") == 0 && sd_bus_message_enter_container(m, 'v', "as") >= 0) {
      char** uris = nullptr;
      if (sd_bus_message_read_strv(m, &uris) >= 0 && uris) {
        for (char** u = uris; *u; ++u) {
          if (auto path = file_uri_to_path(*u)) response->paths.push_back(std::move(*path));
          // sd_bus_message_read_strv hands the array and each of its strings to the caller, so
          // both are freed here. The path was already converted to a string of its own.
          std::free(*u);
        }
        std::free(uris);
      }
      sd_bus_message_exit_container(m);
    } else {
      // An entry can be left only when all of it has been read, so the value of any other key has
      // to be skipped first.
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  return 0;
}

std::string random_token() {
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::memcpy(bytes, &now, sizeof bytes);
  }
  // The token becomes the last element of a D-Bus object path, which allows only letters, digits
  // and underscores. The 8 bytes add 16 hex digits, high half first: 0xAB gives "ab".
  std::string token = "pcap_tindral_";
  static const char* hex = "0123456789abcdef";
  for (unsigned char b : bytes) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 15]);
  }
  return token;
}

// Appends the dialog's options (a{sv}) to a FileChooser call.
int append_options(sd_bus_message* m, const FileDialog& dialog, FileDialogMode mode, const std::string& token) {
  // From here on r keeps the first error: each later step runs only while r is not negative, so
  // the caller sees the failure that came first.
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r < 0) return r;
  r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0 && mode == FileDialogMode::OpenFiles) r = sd_bus_message_append(m, "{sv}", "multiple", "b", 1);
  // The portal has no separate method for folders; run_portal calls OpenFile for them too, and
  // this option changes what it picks.
  if (r >= 0 && mode == FileDialogMode::Folder) r = sd_bus_message_append(m, "{sv}", "directory", "b", 1);
  if (r >= 0 && mode == FileDialogMode::Save && dialog.file_name) {
    r = sd_bus_message_append(m, "{sv}", "current_name", "s", dialog.file_name->c_str());
  }
  if (r >= 0 && dialog.directory) {
    // current_folder is a byte string with its terminating NUL.
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "current_folder");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', dialog.directory->c_str(), dialog.directory->size() + 1);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0 && !dialog.filters.empty()) {
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "filters");
    // The value is a list of filters, each a name with a list of (kind, pattern) pairs. Kind 0
    // marks a glob pattern, so an extension pcap is sent as (0, "*.pcap").
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(sa(us))");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa(us))");
    for (const auto& filter : dialog.filters) {
      if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sa(us)");
      if (r >= 0) r = sd_bus_message_append(m, "s", filter.name.c_str());
      if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(us)");
      for (const auto& ext : filter.extensions) {
        const std::string glob = ext == "*" ? std::string("*") : "*." + ext;
        if (r >= 0) r = sd_bus_message_append(m, "(us)", 0u, glob.c_str());
      }
      if (r >= 0) r = sd_bus_message_close_container(m);
      if (r >= 0) r = sd_bus_message_close_container(m);
    }
    // Containers close in the reverse order of opening: the list of filters, the variant, then the
    // dictionary entry.
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// The dialog through the portal; nothing when there is no session bus or no portal (the cue for zenity).
// abandoned tells that nobody waits for the answer any more: the dialog is then closed.
std::optional<std::vector<std::string>> run_portal(const FileDialog& dialog, FileDialogMode mode,
                                                   const std::function<bool()>& abandoned) {
  Bus bus;
  if (sd_bus_open_user(&bus.bus) < 0) return std::nullopt;
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus.bus, &unique) < 0 || unique == nullptr) return std::nullopt;
  // The portal derives the request path from the caller's unique name, without the colon and with
  // dots as underscores: ":1.42" becomes "1_42". Together with the token sent as handle_token,
  // this gives the path before the call is made.
  std::string sender = unique[0] == ':' ? unique + 1 : unique;
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  const std::string token = random_token();
  const std::string request_path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
  // Declared before slot and so destroyed after it, because the match registered below keeps a
  // pointer to it.
  Response response;
  Slot slot;
  // Subscribe before the call, so that a fast answer is not missed.
  if (sd_bus_match_signal(bus.bus, &slot.slot, "org.freedesktop.portal.Desktop", request_path.c_str(),
                          "org.freedesktop.portal.Request", "Response", on_response, &response) < 0) {
    return std::nullopt;
  }
  Message call;
  if (sd_bus_message_new_method_call(bus.bus, &call.m, "org.freedesktop.portal.Desktop",
                                     "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
                                     mode == FileDialogMode::Save ? "SaveFile" : "OpenFile") < 0) {
    return std::nullopt;
  }
  const std::string title = dialog.title.value_or("");
  if (sd_bus_message_append(call.m, "ss", dialog.parent_window.c_str(), title.c_str()) < 0 ||
      append_options(call.m, dialog, mode, token) < 0) {
    return std::nullopt;
  }
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  Message reply;
  // The limit is 30 seconds in microseconds, and it covers only the reply that the request was
  // accepted. The user's choice comes later as a signal, so the dialog itself may stay open for
  // longer.
  const int r = sd_bus_call(bus.bus, call.m, 30'000'000, &error, &reply.m);
  sd_bus_error_free(&error);
  if (r < 0) return std::nullopt;  // no portal (ServiceUnknown), or it does not answer
  // The portal has taken the request, so from here on every failure returns an empty list and not
  // nullopt; nullopt would make the caller open a second dialog with zenity.
  while (!response.arrived) {
    if (abandoned()) {
      sd_bus_call_method(bus.bus, "org.freedesktop.portal.Desktop", request_path.c_str(),
                         "org.freedesktop.portal.Request", "Close", nullptr, nullptr, "");
      return std::vector<std::string>{};
    }
    // This is where on_response gets called. A positive result means that a message was handled
    // and more may be queued, so the loop looks again before it sleeps.
    const int processed = sd_bus_process(bus.bus, nullptr);
    if (processed < 0) return std::vector<std::string>{};  // the bus went away: no file
    if (processed > 0) continue;
    // Waits a quarter of a second at most, so that abandoned() is asked again even when the bus is
    // silent.
    if (sd_bus_wait(bus.bus, 250'000) < 0) return std::vector<std::string>{};
  }
  return std::move(response.paths);
}

}  // namespace

std::vector<std::string> run_file_dialog(const FileDialog& dialog, FileDialogMode mode) {
  if (dialog.use_portal) {
    // Blocks the calling thread until the dialog ends, since the caller is by definition still
    // waiting. An empty list from the portal counts as an answer and is returned; only nullopt
    // leads on to zenity.
    if (auto paths = run_portal(dialog, mode, [] { return false; })) return std::move(*paths);
  }
  return run_zenity(dialog, mode);
}

// [SECTION] Opening

namespace {

// Runs the dialog on a detached helper thread that completes the result. A thread that cannot be started
// completes it at once with no file.
PendingResult<std::vector<std::string>> open_dialog(FileDialog dialog, FileDialogMode mode) {
  auto made = PendingResult<std::vector<std::string>>::make();
  PendingResult<std::vector<std::string>> result = std::move(made.first);
  const PendingCompleter<std::vector<std::string>> completer = std::move(made.second);
  try {
    // The thread is detached and may outlive this call, so it owns the dialog and a copy of the
    // completer. The copy leaves the outer completer usable in the catch block.
    std::thread([dialog = std::move(dialog), mode, completer]() {
      std::vector<std::string> paths;
      std::optional<std::vector<std::string>> portal;
      if (dialog.use_portal) portal = run_portal(dialog, mode, [&completer] { return completer.abandoned(); });
      paths = portal ? std::move(*portal) : run_zenity(dialog, mode);
      completer.complete(std::move(paths));
    }).detach();
  } catch (const std::system_error&) {
    // Without this, a caller would wait for a result that no thread is going to deliver.
    completer.complete({});
  }
  return result;
}

std::optional<std::string> first_of(std::vector<std::string> paths) {
  // No path, as after a cancel, becomes an empty optional.
  if (paths.empty()) return std::nullopt;
  return std::move(paths.front());
}

}  // namespace

PendingResult<std::optional<std::string>> pick_file(FileDialog dialog) {
  // The helper thread yields a list in every mode; map reduces it to one optional path for the
  // single-choice dialogs.
  return open_dialog(std::move(dialog), FileDialogMode::OpenFile).map(first_of);
}

PendingResult<std::vector<std::string>> pick_files(FileDialog dialog) {
  return open_dialog(std::move(dialog), FileDialogMode::OpenFiles);
}

PendingResult<std::optional<std::string>> pick_folder(FileDialog dialog) {
  return open_dialog(std::move(dialog), FileDialogMode::Folder).map(first_of);
}

PendingResult<std::optional<std::string>> save_file(FileDialog dialog) {
  return open_dialog(std::move(dialog), FileDialogMode::Save).map(first_of);
}

}  // namespace platform
