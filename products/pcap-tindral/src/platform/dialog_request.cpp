// Sections: Building a request · The catalogue · Opening.
#include "platform/dialog_request.hpp"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <locale.h>

#include <fmt/format.h>

#include "pcap/text/utf8.hpp"

namespace tindral {

namespace {

bool is_blank(std::string_view text) { return pcap::text::is_blank(text); }

std::string trimmed(std::string_view text) { return std::string(pcap::text::trim_white_space(text)); }

// The built-in kinds use fixed names and extensions; a failure is a programming error.
DialogFilter expect_filter(std::string_view name, const std::vector<std::string>& extensions, const char* expectation) {
  auto filter = dialog_filter_new(name, extensions);
  if (!filter) {
    std::fprintf(stderr, "%s\n", expectation);
    // Aborting stops a bad catalogue entry at its first use, after its expectation text has been
    // printed.
    std::abort();
  }
  return std::move(*filter);
}

// Decodes one UTF-8 scalar value at text[i] (the input is valid UTF-8 after lossy decoding).
char32_t next_scalar(std::string_view text, std::size_t& i) {
  // The caller must keep i below the text's size. The lead byte gives the sequence length, and
  // each continuation byte adds six bits. For the bytes C3 A9 the length is 2, C3 & 1F is 3, and
  // (3 << 6) | 29 gives E9, the letter "é"; i then moves on by 2.
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  // Limits the length to the bytes that are left, so a sequence cut short at the end is not read
  // past the text.
  len = std::min(len, text.size() - i);
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += len;
  return cp;
}

// Letters and digits of any script, as the C library's Unicode character classes tell them.
bool is_letter_or_digit(char32_t cp) {
  // ASCII is settled here without the C library, so these characters give the same answer even
  // when the locale below cannot be created.
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  // Created once, on first use, and kept for the life of the process. Passing it explicitly leaves
  // the program's global locale out of the decision. If creation fails, every non-ASCII character
  // counts as neither letter nor digit.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8 != static_cast<locale_t>(0) && ::iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
}

}  // namespace

DialogKind dialog_kind_from_byte(std::uint8_t value) {
  // The bound is the highest enumerator, LoadRecipe = 8. It has to grow with the enum, or the byte
  // of a new kind would open the capture dialog instead.
  return value <= 8 ? static_cast<DialogKind>(value) : DialogKind::OpenCapture;
}

// [SECTION] Building a request

tindral::expected<std::string, std::string> normalize_extension(std::string_view text) {
  std::string_view rest = pcap::text::trim_white_space(text);
  while (rest.starts_with('.')) rest.remove_prefix(1);
  // Catches blank text as well as text made only of dots, such as "..". The error carries the
  // untrimmed input, not the shortened rest.
  if (rest.empty()) return tindral::unexpected<std::string>(std::string(text));
  std::string out;
  out.reserve(rest.size());
  for (char c : rest) {
    // The loop variable is a copy, so lower-casing leaves the caller's text intact for the error
    // below. " .PcapNG" comes out as "pcapng", while the inner dot of "tar.gz" fails the check.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return tindral::unexpected<std::string>(std::string(text));
    out.push_back(c);
  }
  return out;
}

tindral::expected<DialogFilter, DialogFilterError> dialog_filter_new(std::string_view name,
                                                                     const std::vector<std::string>& extensions) {
  using Failure = tindral::unexpected<DialogFilterError>;
  // The name is checked before the extensions, so a blank name together with a bad extension
  // reports EmptyName.
  if (is_blank(name)) return Failure(DialogFilterError{DialogFilterError::Kind::EmptyName, {}});
  DialogFilter filter;
  filter.name = trimmed(name);
  for (const auto& ext : extensions) {
    auto normalized = normalize_extension(ext);
    if (!normalized) return Failure(DialogFilterError{DialogFilterError::Kind::InvalidExtension, ext});
    filter.extensions.push_back(std::move(*normalized));
  }
  // std::unique removes only neighbouring duplicates, so the sort has to come first. Normalising
  // earlier lets different spellings meet: "pcap", ".PCAP" and "cap" become "cap" and "pcap".
  std::sort(filter.extensions.begin(), filter.extensions.end());
  filter.extensions.erase(std::unique(filter.extensions.begin(), filter.extensions.end()), filter.extensions.end());
  // Only an empty input list gets here with nothing, since an extension that fails to normalise
  // has already returned.
  if (filter.extensions.empty()) return Failure(DialogFilterError{DialogFilterError::Kind::NoExtensions, {}});
  return filter;
}

DialogRequest dialog_set_title(DialogRequest request, std::string_view title) {
  // A blank title clears an earlier one; any other title is stored as given, with its surrounding
  // spaces.
  if (is_blank(title)) {
    request.title.reset();
  } else {
    request.title = std::string(title);
  }
  return request;
}

DialogRequest dialog_set_directory(DialogRequest request, std::string directory) {
  // Only an empty path clears the folder. Unlike the title, a path made of spaces is kept.
  if (directory.empty()) {
    request.directory.reset();
  } else {
    request.directory = std::move(directory);
  }
  return request;
}

DialogRequest push_filter(DialogRequest request, DialogFilter filter) {
  request.filters.push_back(std::move(filter));
  return request;
}

// [SECTION] The catalogue

std::string capture_stem(std::string_view capture_name) {
  std::string_view name = capture_name;
  for (std::string_view ending : {".pcapng", ".pcap", ".cap"}) {
    if (name.ends_with(ending)) {
      name.remove_suffix(ending.size());
      // Stops after one ending, so "a.cap.pcap" loses only ".pcap" and ends up as "a-cap".
      break;
    }
  }
  // Trimming comes after the ending is removed, so a trailing space protects the ending: "x.pcap "
  // becomes "x-pcap". The lossy decoding supplies the valid UTF-8 that next_scalar relies on.
  const std::string text = pcap::text::decode_utf8_lossy(pcap::text::trim_white_space(name));
  std::string stem;
  stem.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = next_scalar(text, i);
    if (cp == '_' || is_letter_or_digit(cp)) {
      // Copies the original bytes of the character, so a letter of several bytes survives whole.
      stem.append(text, start, i - start);
    } else {
      // One dash stands for one character, not one byte, and runs are not merged: "a  b" with two
      // spaces gives "a--b".
      stem.push_back('-');
    }
  }
  // A name that is only an ending, such as ".pcap", leaves an empty stem and takes this fallback.
  return stem.empty() ? std::string("capture") : stem;
}

DialogPick dialog_request_for_kind(DialogKind kind, const std::optional<std::string>& directory,
                                   std::string_view capture_name) {
  struct Entry {
    const char* title;
    const char* filter;
    std::vector<std::string> extensions;
    const char* expectation;
    const char* save_pattern;  // nullptr: a File pick
  };
  // Picks the catalogue entry by kind. OpenCapture leaves the switch and shares the return after
  // it with any value outside the enum, so there is always an entry to build from.
  const auto entry = [&]() -> Entry {
    switch (kind) {
      case DialogKind::ExportPcap:
        return {"Export Verified PCAP", "Classic PCAP", {"pcap"}, "valid pcap extension", "{}-edited.pcap"};
      case DialogKind::ExportPcapng:
        return {"Export Verified PCAPNG", "PCAPNG Capture", {"pcapng"}, "valid pcapng extension", "{}-edited.pcapng"};
      case DialogKind::ExportManifest:
        return {"Export SHA-256 Audit Manifest", "JSON Manifest", {"json"}, "valid json extension", "{}.manifest.json"};
      case DialogKind::ExportPdf:
        return {"Export Artifact Review PDF", "PDF Document", {"pdf"}, "valid pdf extension", "{}-review.pdf"};
      case DialogKind::SaveBriefMarkdown:
        return {"Save Sanitized AI Diagnostic Brief", "Markdown", {"md"}, "valid md extension", "{}-ai-brief.md"};
      case DialogKind::SaveBriefJson:
        return {"Save Sanitized AI Diagnostic Brief (JSON)", "JSON", {"json"}, "valid json extension",
                "{}-ai-brief.json"};
      case DialogKind::SaveRecipe:
        return {"Save Sanitization Recipe", "PCAP Tindral Recipe", {"json"}, "valid json extension",
                "{}.pcaptindral.json"};
      case DialogKind::LoadRecipe:
        return {"Load Sanitization Recipe", "PCAP Tindral Recipe", {"json"}, "valid json extension", nullptr};
      case DialogKind::OpenCapture:
        break;
    }
    return {"Open Packet Capture", "Packet Captures", {"pcap", "pcapng", "cap"}, "valid capture extensions", nullptr};
  }();
  DialogRequest request = dialog_set_title(DialogRequest{}, entry.title);
  if (directory) request = dialog_set_directory(std::move(request), *directory);
  request = push_filter(std::move(request), expect_filter(entry.filter, entry.extensions, entry.expectation));
  DialogPick pick;
  pick.request = std::move(request);
  // Without a pattern the pick keeps its default kind, File, and an empty proposed name.
  if (entry.save_pattern) {
    pick.kind = DialogPick::Kind::Save;
    // The pattern is chosen at run time, so fmt cannot check it while compiling; fmt::runtime
    // states that. Each pattern needs a placeholder for the stem: ExportPdf with "trace.pcap"
    // proposes "trace-review.pdf".
    pick.default_name = fmt::format(fmt::runtime(entry.save_pattern), capture_stem(capture_name));
  }
  return pick;
}

// [SECTION] Opening

platform::FileDialog build_native_dialog(const platform::FileDialog& dialog_template, const DialogRequest& request) {
  // Works on a copy, so titles and filters set for one dialog do not carry over into the next one
  // built from the same template.
  platform::FileDialog dialog = dialog_template;
  if (request.title) dialog.set_title(*request.title);
  if (request.directory) dialog.set_directory(*request.directory);
  for (const auto& filter : request.filters) dialog.add_filter(filter.name, filter.extensions);
  if (request.all_files_label) dialog.add_filter(*request.all_files_label, {"*"});
  return dialog;
}

platform::PendingResult<std::optional<std::string>> pick_one_async(const platform::FileDialog& dialog_template,
                                                                   const DialogPick& pick) {
  platform::FileDialog dialog = build_native_dialog(dialog_template, pick.request);
  switch (pick.kind) {
    case DialogPick::Kind::Folder:
      return platform::pick_folder(std::move(dialog));
    case DialogPick::Kind::Save:
      // Only a save dialog receives the proposed name; the folder and file branches ignore
      // default_name.
      dialog.set_file_name(pick.default_name);
      return platform::save_file(std::move(dialog));
    case DialogPick::Kind::File:
      break;
  }
  return platform::pick_file(std::move(dialog));
}

platform::PendingResult<std::vector<std::string>> pick_files_async(const platform::FileDialog& dialog_template,
                                                                   const DialogRequest& request) {
  return platform::pick_files(build_native_dialog(dialog_template, request));
}

platform::PendingResult<std::vector<std::string>> dialog_client_future(
    platform::PendingResult<std::optional<std::string>> pending) {
  // The pending result is consumed by the mapping, so the caller must poll the returned one. A
  // cancelled dialog yields an empty list, the same shape pick_files_async gives on cancel.
  return std::move(pending).map([](std::optional<std::string> path) {
    std::vector<std::string> paths;
    if (path) paths.push_back(std::move(*path));
    return paths;
  });
}

}  // namespace tindral
