// The application's dialog requests: extensions, filters, the capture stem and the catalogue of the nine
// dialogs, the native dialog built from a request, and a whole save and open through a zenity stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dialog_request.hpp"
#include "support/pending_wait.hpp"
#include "support/temp_dir.hpp"

namespace dialog_request_test {

namespace {

using namespace tindral;

TEST(DialogExtension, Normalisation) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {" .PCAPNG ", "pcapng"}, {"..JSON", "json"}, {"pcap", "pcap"}, {"my_ext-2", "my_ext-2"},
      {".", std::nullopt},     {"", std::nullopt},  {"a/b", std::nullopt}, {"tar.gz", std::nullopt},
      {"p cap", std::nullopt}, {"   ", std::nullopt}, {"pc\xC3\xA4p", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto got = normalize_extension(text);
    if (expected) {
      EXPECT_EQ(got.value_or("<error>"), *expected) << text;
    } else {
      ASSERT_FALSE(got) << text;
      EXPECT_EQ(got.error(), text);
    }
  }
}

TEST(DialogFilters, NameAndExtensions) {
  auto one = dialog_filter_new("  Captures ", {"pcap", "PCAP", ".pcap"});
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, (DialogFilter{"Captures", {"pcap"}}));
  auto sorted = dialog_filter_new("Packet Captures", {"pcapng", "cap", "pcap"});
  ASSERT_TRUE(sorted);
  EXPECT_EQ(sorted->extensions, (std::vector<std::string>{"cap", "pcap", "pcapng"}));
  using K = DialogFilterError::Kind;
  EXPECT_EQ(dialog_filter_new("  ", {"pcap"}).error(), (DialogFilterError{K::EmptyName, ""}));
  EXPECT_EQ(dialog_filter_new("X", {"pcap", "tar.gz", "a/b"}).error(), (DialogFilterError{K::InvalidExtension, "tar.gz"}));
  EXPECT_EQ(dialog_filter_new("X", {}).error(), (DialogFilterError{K::NoExtensions, ""}));
}

TEST(DialogRequests, TitleAndFolder) {
  EXPECT_EQ(dialog_set_title(DialogRequest{}, "   ").title, std::nullopt);
  EXPECT_EQ(dialog_set_title(DialogRequest{}, " Open ").title, " Open ");
  EXPECT_EQ(dialog_set_directory(DialogRequest{}, "").directory, std::nullopt);
  EXPECT_EQ(dialog_set_directory(DialogRequest{}, "/tmp").directory, "/tmp");
  EXPECT_EQ(dialog_kind_from_byte(200), DialogKind::OpenCapture);
  EXPECT_EQ(dialog_kind_from_byte(7), DialogKind::SaveRecipe);
}

TEST(DialogCatalogue, CaptureStems) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Branch Office.pcapng", "Branch-Office"},
      {"trace.PCAP", "trace-PCAP"},
      {".pcap", "capture"},
      {"   ", "capture"},
      {"", "capture"},
      {"  edge_01.cap ", "edge_01-cap"},  // the ending must be at the very end: trimming comes after
      {"x.pcapng.pcap", "x-pcapng"},
      {"Z\xC3\xBCrich \xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 \xD9\xA3 \xE2\x80\x94.pcap",
       "Z\xC3\xBCrich-\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5-\xD9\xA3--"},
      {"bad\xFF.pcap", "bad-"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(capture_stem(name), stem) << name;
}

TEST(DialogCatalogue, EveryKind) {
  struct Row {
    DialogKind kind;
    const char* title;
    DialogFilter filter;
    DialogPick::Kind pick;
    const char* name;
  };
  const std::vector<Row> rows{
      {DialogKind::OpenCapture, "Open Packet Capture", {"Packet Captures", {"cap", "pcap", "pcapng"}},
       DialogPick::Kind::File, ""},
      {DialogKind::ExportPcap, "Export Verified PCAP", {"Classic PCAP", {"pcap"}}, DialogPick::Kind::Save,
       "Branch-Office-edited.pcap"},
      {DialogKind::ExportPcapng, "Export Verified PCAPNG", {"PCAPNG Capture", {"pcapng"}}, DialogPick::Kind::Save,
       "Branch-Office-edited.pcapng"},
      {DialogKind::ExportManifest, "Export SHA-256 Audit Manifest", {"JSON Manifest", {"json"}},
       DialogPick::Kind::Save, "Branch-Office.manifest.json"},
      {DialogKind::ExportPdf, "Export Artifact Review PDF", {"PDF Document", {"pdf"}}, DialogPick::Kind::Save,
       "Branch-Office-review.pdf"},
      {DialogKind::SaveBriefMarkdown, "Save Sanitized AI Diagnostic Brief", {"Markdown", {"md"}},
       DialogPick::Kind::Save, "Branch-Office-ai-brief.md"},
      {DialogKind::SaveBriefJson, "Save Sanitized AI Diagnostic Brief (JSON)", {"JSON", {"json"}},
       DialogPick::Kind::Save, "Branch-Office-ai-brief.json"},
      {DialogKind::SaveRecipe, "Save Sanitization Recipe", {"PCAP Tindral Recipe", {"json"}}, DialogPick::Kind::Save,
       "Branch-Office.pcaptindral.json"},
      {DialogKind::LoadRecipe, "Load Sanitization Recipe", {"PCAP Tindral Recipe", {"json"}}, DialogPick::Kind::File,
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    const DialogPick pick = dialog_request_for_kind(row.kind, std::string("/data"), "Branch Office.pcapng");
    EXPECT_EQ(pick.kind, row.pick);
    EXPECT_EQ(pick.default_name, row.name);
    EXPECT_EQ(pick.request.title, row.title);
    EXPECT_EQ(pick.request.directory, "/data");
    EXPECT_EQ(pick.request.filters, std::vector<DialogFilter>{row.filter});
    EXPECT_EQ(pick.request.all_files_label, std::nullopt);
  }
  EXPECT_EQ(dialog_request_for_kind(DialogKind::OpenCapture, std::nullopt, "x").request.directory, std::nullopt);
}

TEST(DialogNative, BuiltFromTheRequest) {
  platform::FileDialog base;
  base.parent_window = "x11:3a00007";
  DialogRequest request = dialog_request_for_kind(DialogKind::ExportPdf, std::string("/d"), "c").request;
  request.all_files_label = "All files";
  const auto dialog = build_native_dialog(base, request);
  EXPECT_EQ(dialog.parent_window, "x11:3a00007");
  EXPECT_EQ(dialog.title, "Export Artifact Review PDF");
  EXPECT_EQ(dialog.directory, "/d");
  EXPECT_EQ(dialog.filters, (std::vector<platform::FileDialogFilter>{{"PDF Document", {"pdf"}}, {"All files", {"*"}}}));
  EXPECT_EQ(dialog.file_name, std::nullopt);
}

// A whole dialog through a zenity stand-in with no session bus.
class DialogThroughZenity : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.file("no-bus")).c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  platform::FileDialog base(const std::string& output, int status) {
    const std::string script = dir_.file("zenity");
    pcaptest::write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > " + dir_.file("args") +
                                     "\necho 'Gtk-WARNING: no display' >&2\nprintf '%s' '" + output + "'\nexit " +
                                     std::to_string(status) + "\n");
    ::chmod(script.c_str(), 0755);
    platform::FileDialog d;
    d.zenity = script;
    return d;
  }
};

TEST_F(DialogThroughZenity, SaveAndOpen) {
  const DialogPick save = dialog_request_for_kind(DialogKind::ExportPcap, std::string("/data/caps"), "Branch Office.pcap");
  auto saving = dialog_client_future(pick_one_async(base("/data/caps/chosen.pcap\n", 0), save));
  auto saved = platformtest::wait_for_result(saving);
  EXPECT_EQ(saved, (std::vector<std::string>{"/data/caps/chosen.pcap"}));
  EXPECT_EQ(pcaptest::read_file(dir_.file("args")),
            "--file-selection|--save|--confirm-overwrite|--title=Export Verified PCAP|"
            "--filename=/data/caps/Branch-Office-edited.pcap|--file-filter=Classic PCAP | *.pcap|");

  const DialogPick open = dialog_request_for_kind(DialogKind::OpenCapture, std::nullopt, "");
  auto opening = dialog_client_future(pick_one_async(base("", 1), open));
  auto cancelled = platformtest::wait_for_result(opening);
  EXPECT_TRUE(cancelled.empty());
  EXPECT_EQ(pcaptest::read_file(dir_.file("args")),
            "--file-selection|--title=Open Packet Capture|--file-filter=Packet Captures | *.cap *.pcap *.pcapng|");
}

}  // namespace

}  // namespace dialog_request_test
