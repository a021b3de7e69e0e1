// The overlays over the main window: which window each overlay shows, how the windows that only inform and
// the Batch Rules window close, the Preferences window's gestures and its save through the real reducer (an
// invalid prefix never touches the settings file), the notices list against the libraries the program loads,
// and the glyphs of every text the shell draws in every language.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_catalog.hpp"
#include "app/settings.hpp"
#include "app/shortcuts.hpp"
#include "app/ui_action.hpp"
#include "base/utf8.hpp"
#include "components/command_palette/matching.hpp"
#include "i18n/kit_catalog.hpp"
#include "i18n/language.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/ui.hpp"
#include "support/app_harness.hpp"
#include "support/shell_harness.hpp"
#include "ui/shell/overlays.hpp"
#include "ui/shell/palette_commands.hpp"
#include "ui/shell/settings.hpp"

namespace overlays_test {

namespace {

namespace fs = std::filesystem;
namespace actions = tindral::actions;
using tindral::Overlay;
using tindraltest::ShellHarness;

const tindral::RenderShell kOverlays{[](zintu::Ui& ui, const tindral::FrameView& frame, tindral::EditorForm& form,
                                        tindral::UiActions& pushed) {
  tindral::render_overlays(ui, frame, form, pushed);
}};

// Whether a text shape of the last frame shows `text` whole (or, with `part`, contains it).
bool painted(const ShellHarness& h, std::string_view text, bool part = false) {
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>()) {
    if (!s.layout) continue;
    if (part ? s.layout->text.find(text) != std::string::npos : s.layout->text == text) return true;
  }
  return false;
}

// The centre of the accessibility node of that kind with that label, where a plain label shares the name (a
// field is named by its section's label).
std::optional<zintu::Vec2> widget_centre(ShellHarness& h, std::string_view label, zintu::WidgetKind kind) {
  for (const zintu::A11yNode& n : h.kit.ctx().a11y.nodes) {
    if (n.info && n.info->kind == kind && n.info->label == label) return n.bounds.center();
  }
  return std::nullopt;
}

// Draws the overlays over the harness's draft for a few frames, so a newly shown window has settled and faded
// in (the harness's clock moves only when told).
void settle(ShellHarness& h) {
  for (int i = 0; i < 3; ++i) {
    h.kit.advance(0.5);
    h.panel(kOverlays);
  }
}

// A click on the widget labelled `label` (the harness keeps the accessibility tree on), over the overlays drawn
// alone, or through frames of the real shell when `shell` is null; what was pushed.
tindral::UiActions click_on(ShellHarness& h, std::string_view label, const tindral::RenderShell* shell = &kOverlays) {
  const zintu::A11yNode* widget = h.labelled(label);
  if (!widget) {
    ADD_FAILURE() << "nothing is labelled " << label;
    return {};
  }
  return h.click(widget->bounds.center(), shell);
}

// The one action pushed, when it is of that kind (the list must outlive the pointer).
template <class Kind>
const Kind* only_action(const tindral::UiActions& pushed) {
  if (pushed.size() != 1) return nullptr;
  return std::get_if<Kind>(&pushed.front());
}
template <class Kind>
const Kind* only_action(tindral::UiActions&&) = delete;

}  // namespace

TEST(OverlayDispatch, EachOverlayShowsItsOwnWindowAndNothingElse) {
  struct Case {
    Overlay overlay;
    const char* title;   // null: no overlay window
    const char* body;    // a text of the body, searched within the painted texts
  };
  const Case cases[] = {
      {Overlay::Settings, "Preferences", "Save Preferences"},
      {Overlay::Shortcuts, "Keyboard Shortcuts", "Open Batch Transform & Rules modal"},
      {Overlay::About, "About PCAP Tindral", "Version 0.1.12"},
      {Overlay::Notices, "Third-Party Notices", "PCAP Tindral — Third-Party Software Notices"},
      {Overlay::Sanitize, "Batch Packet Rules", "Optional Privacy & Masking Presets"},
      {Overlay::None, nullptr, nullptr},
  };
  const char* titles[] = {"Preferences", "Keyboard Shortcuts", "About PCAP Tindral", "Third-Party Notices",
                          "Batch Packet Rules"};
  ShellHarness h;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.overlay));
    h.draft = tindral::editor_form_default();
    h.draft.startup_visible = false;
    h.draft.overlay = c.overlay;
    settle(h);
    for (const char* title : titles) EXPECT_EQ(painted(h, title), c.title != nullptr && title == std::string(c.title));
    if (c.body != nullptr) {
      EXPECT_TRUE(painted(h, c.body, true)) << c.body;
    }
    EXPECT_EQ(h.draft.overlay, c.overlay) << "showing a window changes nothing";
    EXPECT_TRUE(h.panel(kOverlays).empty());
  }
}

TEST(OverlayDispatch, TheShortcutsGridTheNoticesScrollAndTheAboutBoxHoldTheirContent) {
  ShellHarness h;
  h.draft.overlay = Overlay::Shortcuts;
  settle(h);
  for (const tindral::ShortcutRow& row : tindral::shortcut_rows()) {
    EXPECT_TRUE(painted(h, row.keys)) << row.keys;
    EXPECT_TRUE(painted(h, row.description, true)) << row.description;
  }
  EXPECT_TRUE(painted(h, "↑ / ↓ or J / K"));
  // Two columns: every description starts at one x, 20 px or more right of the widest key.
  std::optional<float> description_x;
  float keys_right = 0.0f;
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>()) {
    if (!s.layout) continue;
    for (const tindral::ShortcutRow& row : tindral::shortcut_rows()) {
      if (s.layout->text == row.keys) keys_right = std::max(keys_right, s.pos.x + s.layout->width);
      if (s.layout->text == row.description) {
        if (!description_x) description_x = s.pos.x;
        EXPECT_FLOAT_EQ(s.pos.x, *description_x) << row.description;
      }
    }
  }
  ASSERT_TRUE(description_x);
  EXPECT_GE(*description_x - keys_right, 19.5f);

  // The notices are far longer than their scroll area, which keeps the window within 320 px of body.
  h.draft.overlay = Overlay::Notices;
  settle(h);
  const std::optional<zintu::Rect> notices =
      h.kit.allocation(zintu::salted_id(zintu::hash_id_str("pcap-tindral-notices"), "window"));
  ASSERT_TRUE(notices);
  EXPECT_LE(notices->height(), 320.0f + 120.0f);
  EXPECT_FLOAT_EQ(notices->width(), 500.0f);

  h.draft.overlay = Overlay::About;
  settle(h);
  EXPECT_TRUE(painted(h, "PCAP Tindral"));
  EXPECT_TRUE(painted(h, "Native offline PCAP/PCAPNG", true));
}

TEST(OverlayClose, EscapeTheScrimAndCloseEndTheInformationWindowsAndBatchRules) {
  enum class Gesture { Escape, Scrim, CloseButton };
  for (Overlay overlay : {Overlay::Shortcuts, Overlay::About, Overlay::Notices, Overlay::Sanitize}) {
    for (Gesture gesture : {Gesture::Escape, Gesture::Scrim, Gesture::CloseButton}) {
      SCOPED_TRACE(testing::Message() << "overlay " << static_cast<int>(overlay) << " gesture "
                                      << static_cast<int>(gesture));
      ShellHarness h;
      h.draft.overlay = overlay;
      settle(h);
      EXPECT_EQ(h.draft.overlay, overlay);
      tindral::UiActions pushed;
      switch (gesture) {
        case Gesture::Escape:
          h.kit.input().key(zintu::Key::Escape);
          pushed = h.panel(kOverlays);
          break;
        case Gesture::Scrim: pushed = h.click({12.0f, 12.0f}, &kOverlays); break;
        case Gesture::CloseButton: pushed = click_on(h, "Close"); break;
      }
      EXPECT_EQ(h.draft.overlay, Overlay::None);
      EXPECT_TRUE(pushed.empty());
    }
  }
}

TEST(SettingsWindow, ThemeAndLanguagePushAtOnceAndTheWindowStaysOpen) {
  ShellHarness h;
  h.draft.overlay = Overlay::Settings;
  settle(h);
  const tindral::UiActions theme = click_on(h, "System");
  const auto* set_theme = only_action<actions::SetTheme>(theme);
  ASSERT_NE(set_theme, nullptr);
  EXPECT_EQ(set_theme->theme, tindral::ThemeSetting::System);
  EXPECT_EQ(h.draft.overlay, Overlay::Settings);

  EXPECT_TRUE(click_on(h, "English").empty()) << "the select shows the current language and opens";
  const tindral::UiActions language = click_on(h, "Deutsch");
  const auto* set_language = only_action<actions::SetLanguage>(language);
  ASSERT_NE(set_language, nullptr);
  EXPECT_EQ(set_language->code, "de");
  EXPECT_EQ(h.draft.overlay, Overlay::Settings);
}

TEST(SettingsWindow, SavePushesTheDraftAndClosesWhileEscapeKeepsTheDraftAndPushesNothing) {
  ShellHarness h;
  h.draft.overlay = Overlay::Settings;
  h.draft.anonymize_prefix_draft = "10.99.0.0/16";
  h.draft.auto_repair_draft = false;
  h.draft.verify_draft = true;
  h.draft.settings_error = "Anonymization prefix must not be empty.";
  settle(h);
  EXPECT_TRUE(painted(h, "Anonymization prefix must not be empty."));
  h.kit.input().key(zintu::Key::Escape);
  EXPECT_TRUE(h.panel(kOverlays).empty());
  EXPECT_EQ(h.draft.overlay, Overlay::None);
  EXPECT_EQ(h.draft.anonymize_prefix_draft, "10.99.0.0/16");
  EXPECT_EQ(h.draft.settings_error, "Anonymization prefix must not be empty.");

  h.draft.overlay = Overlay::Settings;
  settle(h);
  const tindral::UiActions pushed = click_on(h, "Save Preferences");
  const auto* apply = only_action<actions::ApplySettings>(pushed);
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->auto_repair_checksums);
  EXPECT_TRUE(apply->verify_after_export);
  EXPECT_EQ(apply->anonymize_prefix, "10.99.0.0/16");
  EXPECT_EQ(h.draft.overlay, Overlay::None);
}

// The window through whole frames of the controller with the real shell and reducer, with the settings file in
// the test's folder.
class SettingsSave : public tindraltest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    h = std::make_unique<ShellHarness>();
    h->app.paths.settings_file = settings_file();
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file(), std::ios::binary) << tindral::serialize_settings(h->app.settings);
    bytes_before = read_file();
    time_before = fs::last_write_time(settings_file());
    h->app.form.startup_visible = false;
  }

  std::string read_file() const {
    std::ifstream in(settings_file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void open_settings() {
    h->app.form.overlay = Overlay::Settings;
    for (int i = 0; i < 3; ++i) {
      h->kit.advance(0.5);
      h->frame();
    }
  }

  void save() { click_on(*h, "Save Preferences", nullptr); }

  std::unique_ptr<ShellHarness> h;
  std::string bytes_before;
  fs::file_time_type time_before;
};

TEST_F(SettingsSave, AnInvalidPrefixReopensTheWindowWithItsMessageAndLeavesTheFileAlone) {
  struct Case {
    const char* name;
    std::string typed;  // pasted into the emptied field
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "Anonymization prefix must not be empty."},
      {"a 100 KB paste", std::string(100 * 1024, 'A'),
       "Anonymization prefix must start with a valid IPv4 address (e.g. 10.77.0.0/16)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h->app.form.settings_error.reset();
    h->app.form.anonymize_prefix_draft.clear();
    open_settings();
    if (!c.typed.empty()) {
      const std::optional<zintu::Vec2> field = widget_centre(*h, "Default IPv4 Anonymization Prefix", zintu::WidgetKind::TextEdit);
      ASSERT_TRUE(field) << "the prefix field, by its name";
      h->click(*field);
      h->kit.input().text(c.typed);
      h->frame();
      EXPECT_EQ(h->app.form.anonymize_prefix_draft.size(), c.typed.size());
    }
    save();
    h->frame();
    h->kit.advance(0.5);
    h->frame();
    EXPECT_EQ(h->app.form.overlay, Overlay::Settings) << "the window reopens";
    EXPECT_EQ(h->app.form.settings_error, c.message);
    EXPECT_TRUE(h->app.form.anonymize_prefix_draft == c.typed) << "the field keeps the user's text";
    EXPECT_TRUE(painted(*h, c.message));
    EXPECT_EQ(h->app.settings.anonymize_prefix, "10.77.0.0/16");
    EXPECT_EQ(read_file(), bytes_before);
    EXPECT_EQ(fs::last_write_time(settings_file()), time_before);
  }
}

TEST_F(SettingsSave, AValidPrefixWithBothTogglesOffIsStoredAndTheWindowStaysClosed) {
  h->app.form.anonymize_prefix_draft = "10.77.0.0/16";
  h->app.form.auto_repair_draft = false;
  h->app.form.verify_draft = false;
  h->app.form.settings_error = "Anonymization prefix must not be empty.";
  open_settings();
  save();
  h->frame();
  EXPECT_EQ(h->app.form.overlay, Overlay::None);
  EXPECT_FALSE(h->app.form.settings_error);
  EXPECT_FALSE(h->app.settings.auto_repair_checksums);
  EXPECT_FALSE(h->app.settings.verify_after_export);
  const auto stored = tindral::parse_settings_file(read_file());
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->auto_repair_checksums);
  EXPECT_FALSE(stored->verify_after_export);
  EXPECT_EQ(stored->anonymize_prefix, "10.77.0.0/16");
}

TEST_F(SettingsSave, ChoosingSystemAppliesBeforeAnySaveAndClosingKeepsIt) {
  open_settings();
  click_on(*h, "System", nullptr);
  EXPECT_EQ(h->app.settings.theme, tindral::ThemeSetting::System);
  EXPECT_EQ(h->app.form.overlay, Overlay::Settings);
  h->kit.input().key(zintu::Key::Escape);
  h->frame();
  EXPECT_EQ(h->app.form.overlay, Overlay::None);
  EXPECT_EQ(h->app.settings.theme, tindral::ThemeSetting::System);
  const auto stored = tindral::parse_settings_file(read_file());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->theme, tindral::ThemeSetting::System);
}

TEST_F(SettingsSave, GermanTurnsTheCatalogTextsFromTheNextPassWhileTheFixedEnglishTextsStay) {
  open_settings();
  const std::optional<zintu::Vec2> select = widget_centre(*h, "English", zintu::WidgetKind::ComboBox);
  ASSERT_TRUE(select);
  h->click(*select);
  click_on(*h, "Deutsch", nullptr);
  EXPECT_EQ(h->ctx->current_language(), zintu::Language::de);
  EXPECT_EQ(h->app.settings.language, "de");
  const zintu::Catalog de = tindral::app_catalog(zintu::Language::de);
  h->kit.advance(0.5);
  h->frame();
  EXPECT_TRUE(painted(*h, de.tr("settings.apply")));
  EXPECT_FALSE(painted(*h, "Save Preferences"));
  EXPECT_TRUE(painted(*h, "System")) << "the appearance segments are fixed texts";
  h->kit.input().key(zintu::Key::Escape);
  h->frame();
  EXPECT_EQ(h->ctx->current_language(), zintu::Language::de) << "closing undoes nothing";
  h->app.form.overlay = Overlay::Shortcuts;
  for (int i = 0; i < 3; ++i) {
    h->kit.advance(0.5);
    h->frame();
  }
  EXPECT_TRUE(painted(*h, "Open Command Palette"));
}

// [SECTION] Notices

namespace {

// The shared libraries the program itself links (its NEEDED entries), by file name.
std::vector<std::string> linked_libraries(const fs::path& program) {
  const std::string command = "readelf -d '" + program.string() + "' 2>/dev/null";
  std::vector<std::string> names;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
    const std::string_view text(line.data());
    if (text.find("(NEEDED)") == std::string_view::npos) continue;
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    if (open != std::string_view::npos && close > open) names.emplace_back(text.substr(open + 1, close - open - 1));
  }
  ::pclose(pipe);
  return names;
}

// "libSDL2-2.0.so.0" -> "libSDL2", "libharfbuzz-subset.so.0" -> "libharfbuzz-subset".
std::string library_stem(std::string_view file) {
  std::string_view stem = file.substr(0, file.find(".so"));
  if (const std::size_t dash = stem.rfind('-'); dash != std::string_view::npos && dash + 1 < stem.size() &&
                                                std::isdigit(static_cast<unsigned char>(stem[dash + 1])) != 0)
    stem = stem.substr(0, dash);
  return std::string(stem);
}

// The notices name a library by its file stem in the parentheses after its name: "(libcrypto, libssl)".
bool names_library(std::string_view notices, const std::string& stem) {
  for (const std::string& form : {"(" + stem + ")", "(" + stem + ",", " " + stem + ",", " " + stem + ")"})
    if (notices.find(form) != std::string_view::npos) return true;
  return false;
}

bool runtime_library(std::string_view stem) {
  static const std::set<std::string_view> runtime{"libc", "libm", "libstdc++", "libgcc_s", "libpthread", "libdl",
                                                  "librt", "ld-linux-x86-64", "libasan", "libubsan", "liblsan",
                                                  "libtsan"};
  return runtime.contains(stem);
}

}  // namespace

TEST(NoticesText, NamesEveryLibraryTheProgramLinksAndTheFontsItEmbeds) {
  const std::string_view notices = tindral::kThirdPartyNoticesText;
  EXPECT_TRUE(notices.starts_with("PCAP Tindral — Third-Party Software Notices\n"));
  // This binary links what the program links (the product's library under the tests); the program itself is
  // checked too when it was built beside it.
  std::vector<std::string> linked = linked_libraries(fs::read_symlink("/proc/self/exe"));
  ASSERT_GE(linked.size(), 10u) << "readelf found the test program's libraries";
  if (fs::exists(TINDRAL_BINARY)) {
    const std::vector<std::string> program = linked_libraries(TINDRAL_BINARY);
    EXPECT_GE(program.size(), 10u);
    linked.insert(linked.end(), program.begin(), program.end());
  }
  std::size_t checked = 0;
  for (const std::string& file : linked) {
    const std::string stem = library_stem(file);
    if (runtime_library(stem)) continue;
    ++checked;
    EXPECT_TRUE(names_library(notices, stem)) << file << " is not named";
  }
  EXPECT_GE(checked, 12u);
  // Linked statically or header-only, so no file shows them; and the fonts compiled into the program.
  for (std::string_view name : {"nlohmann-json", "Dear ImGui", "stb", "Inter", "Noto Sans CJK SC", "DejaVu Sans Mono",
                                "SIL Open Font License 1.1", "MIT License"})
    EXPECT_NE(notices.find(name), std::string_view::npos) << name;
}

// [SECTION] Glyphs

namespace {

// The literal texts the shell draws beside its catalog texts: the palette, the shortcuts and the windows'
// fixed texts, the language names, and the marks and arrows of the titlebar, the palette and the status line.
std::vector<std::string> shell_literal_texts() {
  std::vector<std::string> texts{"About PCAP Tindral",
                                 "Third-Party Notices",
                                 "Close",
                                 "Dark",
                                 "Light",
                                 "System",
                                 "PCAP Tindral",
                                 "Version 0.1.12",
                                 "v0.1.12",
                                 "100% Local",
                                 "Type a command, search action, or workspace…",
                                 "No matching commands",
                                 "16 commands",
                                 "Navigate",
                                 "Run",
                                 "Esc",
                                 "Enter",
                                 "Ready — Capture or Open PCAP",
                                 ".pcap · .pcapng · .cap",
                                 "● Live",
                                 "●",
                                 "…",
                                 "→",
                                 "↑↓",
                                 "×",
                                 "—",
                                 "·",
                                 std::string(tindral::kThirdPartyNoticesText)};
  for (std::size_t i = 0; i < zintu::kLanguageCount; ++i) texts.emplace_back(zintu::language_name(zintu::language_at(i)));
  for (const tindral::ShortcutRow& row : tindral::shortcut_rows()) {
    texts.push_back(row.keys);
    texts.emplace_back(row.description);
  }
  for (const zintu::PaletteCommand& command : tindral::palette_commands()) {
    texts.push_back(command.title);
    if (command.group) texts.push_back(*command.group);
    if (command.shortcut) texts.push_back(*command.shortcut);
  }
  return texts;
}

void add_catalog_texts(const zintu::Catalog& catalog, std::vector<std::string>& texts) {
  for (const zintu::CatalogEntry& entry : catalog.base) texts.emplace_back(catalog.tr(entry.key));
}

std::vector<char32_t> text_code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = tindral::text::next_code_point(text, i);
    if (c >= 0x20) out.push_back(c);  // line feeds are never drawn as glyphs
  }
  return out;
}

}  // namespace

TEST(ShellGlyphs, EveryTextOfTheShellHasItsGlyphsInTheAtlasInEveryLanguage) {
  ShellHarness h;
  h.ctx->load_kit_fonts();
  const std::vector<std::string> literals = shell_literal_texts();
  const std::array<std::string_view, 4> families{zintu::kProportional, zintu::kEmphasisFamily, zintu::kButtonFamily,
                                                 zintu::kMonospace};
  for (std::size_t index = 0; index < zintu::kLanguageCount; ++index) {
    const zintu::Language language = zintu::language_at(index);
    SCOPED_TRACE(std::string(zintu::language_code(language)));
    h.ctx->set_language(language);
    std::vector<std::string> texts = literals;
    add_catalog_texts(tindral::app_catalog(language), texts);
    add_catalog_texts(zintu::kit_catalog(language), texts);
    std::set<char32_t> points;
    for (const std::string& text : texts)
      for (char32_t c : text_code_points(text)) points.insert(c);
    // Laid out as the widgets lay them out: what the atlas lacks is added before the next frame.
    h.kit.frame([&](zintu::Ui& ui) {
      for (std::string_view family : families) {
        const auto source = zintu::context_glyph_source(*ui.ctx, {std::string(family), 12.5f});
        for (char32_t c : points) source->glyph(c);
      }
    });
    h.kit.idle_frame();
    zintu::FontBook& book = *h.kit.ctx().font_book;
    EXPECT_FALSE(book.budget_reached());
    for (std::string_view family : families) {
      ImFont* font = zintu::font_book_font(book, family, 12.5f);
      ASSERT_NE(font, nullptr);
      for (char32_t c : points) {
        ASSERT_LE(c, 0xFFFFu) << "drawn as the replacement character";
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << family << " lacks U+" << std::hex << static_cast<std::uint32_t>(c);
      }
    }
  }
}

}  // namespace overlays_test
