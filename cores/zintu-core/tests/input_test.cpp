// The frame's input: SDL events in the kit's form, key consumption (also toward Dear ImGui), the navigation
// steps, the input-method scan and the pointer reads.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstring>
#include <string>
#include <variant>

#include "primitives/context.hpp"
#include "primitives/keys.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace input_test {

namespace {

using namespace zintu;
using zintutest::kShift;
using zintutest::HeadlessKit;

// Field order is alt, ctrl, shift, mac_cmd, command. The last flag is set together with ctrl
// because that is how a Ctrl press arrives from SDL here, as the F3 check below shows.
constexpr Modifiers kCtrl{false, true, false, false, true};

SDL_Event key_event(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// SDL keeps input text and edit text in different union members, so the event type picks the
// destination. At most 31 bytes are copied and strncpy fills the rest of that range with zeros.
// Longer text would be cut by bytes, possibly inside a character, so the long pre-edit below uses
// the extended event instead.
SDL_Event text_event(Uint32 type, const std::string& text) {
  SDL_Event e{};
  e.type = type;
  char* dst = type == SDL_TEXTINPUT ? e.text.text : e.edit.text;
  std::strncpy(dst, text.c_str(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
  return e;
}

SDL_Event window_event(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST(InputFromSdl, KeysTextAndModifiers) {
  HeadlessKit kit;
  InputLog log;
  input_from_sdl(kit.ctx(), log, key_event(SDL_KEYDOWN, SDL_SCANCODE_F3, KMOD_LCTRL));
  input_from_sdl(kit.ctx(), log, key_event(SDL_KEYDOWN, SDL_SCANCODE_LGUI, KMOD_LGUI));  // Super: no key, no modifier
  input_from_sdl(kit.ctx(), log, key_event(SDL_KEYDOWN, static_cast<SDL_Scancode>(300)));  // unknown
  input_from_sdl(kit.ctx(), log, key_event(SDL_KEYUP, SDL_SCANCODE_7, KMOD_SHIFT, false));
  // The literal is split because a hex escape takes as many hex digits as follow it, and "b" is
  // one. The lone 0xff byte is not valid UTF-8.
  input_from_sdl(kit.ctx(), log, text_event(SDL_TEXTINPUT, "a\xff" "b"));
  // Five SDL events leave three entries, the F3 press, the release of 7 and the text. LGUI and
  // scancode 300 add nothing, so the indexes below skip them.
  ASSERT_EQ(log.events.size(), 3u);
  const auto& f3 = std::get<KeyEvent>(log.events[0]);
  EXPECT_EQ(f3.key, Key::F3);
  EXPECT_TRUE(f3.modifiers.ctrl && f3.modifiers.command && !f3.modifiers.mac_cmd);
  const auto& seven = std::get<KeyEvent>(log.events[1]);
  EXPECT_EQ(seven.key, Key::Num7);
  EXPECT_FALSE(seven.pressed);
  EXPECT_TRUE(seven.modifiers.shift);
  // The invalid byte becomes U+FFFD, encoded as EF BF BD, while the valid letters on both sides
  // survive.
  EXPECT_EQ(std::get<TextEvent>(log.events[2]).text, "a\xEF\xBF\xBD" "b");
  // The log's own modifiers follow the last key event, and the text event after it leaves them
  // unchanged.
  EXPECT_EQ(log.modifiers, seven.modifiers);
}

TEST(InputFromSdl, CompositionPreeditCommitAndEnd) {
  HeadlessKit kit;
  InputLog log;
  // A lone 0xc3 starts a two-byte character that never finishes, so the pre-edit text must go
  // through the same UTF-8 repair as typed text.
  input_from_sdl(kit.ctx(), log, text_event(SDL_TEXTEDITING, "ni\xc3"));
  // The same SDL event type is reported in two ways. While a pre-edit is open, text input is its
  // commit; once the composition has ended, it is ordinary typing. The order of these five calls
  // is therefore what is being tested.
  input_from_sdl(kit.ctx(), log, text_event(SDL_TEXTINPUT, "\xe4\xbd\xa0"));
  input_from_sdl(kit.ctx(), log, text_event(SDL_TEXTEDITING, "ha"));
  // An empty edit closes the composition that "ha" opened, giving End and not a Preedit with no
  // text.
  input_from_sdl(kit.ctx(), log, text_event(SDL_TEXTEDITING, ""));
  input_from_sdl(kit.ctx(), log, text_event(SDL_TEXTINPUT, "x"));
  ASSERT_EQ(log.events.size(), 5u);
  EXPECT_EQ(std::get<ImeEvent>(log.events[0]).text, "ni\xEF\xBF\xBD");
  EXPECT_EQ(std::get<ImeEvent>(log.events[1]).kind, ImeKind::Commit);
  EXPECT_EQ(std::get<ImeEvent>(log.events[2]).kind, ImeKind::Preedit);
  EXPECT_EQ(std::get<ImeEvent>(log.events[3]).kind, ImeKind::End);
  EXPECT_EQ(std::get<TextEvent>(log.events[4]).text, "x");  // no composition open: plain typing

  // A long pre-edit (SDL's extended event) is cut at a character boundary.
  std::string long_text;
  // Each character takes three bytes, so 200 of them make 600 bytes, far more than the inline text
  // field of a plain edit event can hold.
  for (int i = 0; i < 200; ++i) long_text += "\xe4\xbd\xa0";
  SDL_Event ext{};
  ext.type = SDL_TEXTEDITING_EXT;
  // The event points into the string's own buffer, so long_text has to stay alive and unchanged
  // until the call below returns.
  ext.editExt.text = long_text.data();
  InputLog cut;
  input_from_sdl(kit.ctx(), cut, ext);
  const std::string& kept = std::get<ImeEvent>(cut.events[0]).text;
  EXPECT_LE(kept.size(), kPreeditLimit);
  // A cut inside a character would leave one or two stray bytes, so a length divisible by three
  // shows that whole characters were kept.
  EXPECT_EQ(kept.size() % 3, 0u);
}

TEST(InputFromSdl, LosingWindowFocusReleasesHeldKeysAndButtons) {
  HeadlessKit kit;
  kit.input().key_down(Key::A).pointer_move({5, 5}).press();
  // The scripted input reaches Dear ImGui's state when a frame runs. Without this frame nothing
  // would be held down yet, and the release checks at the end would prove nothing.
  kit.idle_frame();
  EXPECT_TRUE(ImGui::GetIO().KeysDown[SDL_SCANCODE_A]);
  EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
  InputLog log;
  input_from_sdl(kit.ctx(), log, window_event(SDL_WINDOWEVENT_FOCUS_LOST));
  input_from_sdl(kit.ctx(), log, window_event(SDL_WINDOWEVENT_LEAVE));
  // The hand-built log goes straight to run_frame, bypassing the kit's script, so the two window
  // events are the sole input of this frame. No key-up or button-up is sent, so the releases
  // checked below must come from the window events.
  run_frame(kit.ctx(), std::move(log), [](Ui&) {});
  EXPECT_FALSE(ImGui::GetIO().KeysDown[SDL_SCANCODE_A]);
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  // An absent position means the pointer is nowhere, which differs from resting at its last place,
  // {5, 5}.
  EXPECT_FALSE(scrim_pointer_read(kit.ctx()).position);
}

TEST(InputFromSdl, ThousandsOfRepeatsCostLinearTime) {
  HeadlessKit kit;
  const auto frame_with = [&](int repeats) {
    InputLog log;
    for (int i = 0; i < repeats; ++i) {
      input_from_sdl(kit.ctx(), log, key_event(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true));
    }
    // The clock starts after the log is filled, so the conversion from SDL is not measured, just
    // the frame and its one consume_key call.
    const auto start = std::chrono::steady_clock::now();
    run_frame(kit.ctx(), std::move(log), [](Ui& ui) { consume_key(*ui.ctx, Key::ArrowDown); });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Warm-up run whose time is dropped, so that first-use costs do not inflate the small
  // measurement.
  frame_with(100);
  // If the small run takes 1 ms, the limit for the large one is 64 ms + 50 ms = 114 ms. Linear
  // cost would need about 16 ms and quadratic about 256 ms, so the limit lies between them. The
  // fixed 0.05 s keeps timer noise from deciding when the small run is very short.
  const double small = frame_with(2'000);
  const double large = frame_with(32'000);
  // Sixteen times the events; a quadratic cost would be 256 times. Generous for sanitizer builds.
  EXPECT_LT(large, small * 64 + 0.05);
}

TEST(Keys, AConsumedPressIsSeenNeitherByLaterWidgetsNorByImGui) {
  HeadlessKit kit;
  kit.input().key(Key::Enter);
  // These start at the opposite of the expected results, so the test also fails if the frame body
  // never runs.
  bool first = false;
  bool later = true;
  bool imgui_sees = true;
  kit.frame([&](Ui& ui) {
    // This has to come before consume_enter. It proves that Dear ImGui had the press, so the later
    // false is the effect of consuming it.
    EXPECT_TRUE(ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
    first = consume_enter(*ui.ctx);
    later = key_pressed(*ui.ctx, Key::Enter);
    imgui_sees = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
  });
  EXPECT_TRUE(first);
  EXPECT_FALSE(later);
  EXPECT_FALSE(imgui_sees);
}

TEST(Keys, CtrlEscapeStaysAndShiftEscapeIsConsumed) {
  HeadlessKit kit;
  kit.input().key(Key::Escape, kCtrl);
  kit.frame([&](Ui& ui) { EXPECT_FALSE(consume_escape(*ui.ctx)); });
  kit.input().key(Key::Escape, kShift);
  kit.frame([&](Ui& ui) {
    EXPECT_TRUE(consume_escape(*ui.ctx));
    // One press satisfies one call; the second finds nothing left in the same frame.
    EXPECT_FALSE(consume_escape(*ui.ctx));
  });
}

// Shortcuts match their modifiers exactly, so Ctrl+Shift+H is not taken for Ctrl+H, nor Shift+J for J.
TEST(Keys, ConsumeWithExactModifiers) {
  constexpr Modifiers kNone{};
  constexpr Modifiers kCtrlShift{false, true, true, false, true};
  constexpr Modifiers kCtrlOnly{false, true, false, false, false};  // a script that sets only the Ctrl flag
  constexpr Modifiers kAltCtrl{true, true, false, false, true};
  struct Case {
    Modifiers pressed;
    Modifiers wanted;
    bool match;
  };
  // The pairs run in both directions, since Ctrl+Shift against Ctrl and Ctrl against Ctrl+Shift
  // both fail. A test for "at least these modifiers" would wrongly accept the first. The kCtrlOnly
  // row shows that a missing command flag alone does not prevent a match.
  const Case cases[] = {
      {kCtrl, kCtrl, true},       {kCtrlOnly, kCtrl, true},   {kCtrlShift, kCtrl, false},
      {kCtrl, kCtrlShift, false}, {kCtrlShift, kCtrlShift, true}, {kAltCtrl, kCtrl, false},
      {kShift, kNone, false},     {kNone, kNone, true},        {kCtrl, kNone, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(modifiers_match(cases[i].pressed, cases[i].wanted), cases[i].match) << "case " << i;
  }

  HeadlessKit kit;
  // Both presses of H land in one frame, so each call below must pick its press by modifiers and
  // leave the other in place.
  kit.input().key(Key::H, kCtrlShift).key(Key::H, kCtrl);
  kit.frame([&](Ui& ui) {
    EXPECT_TRUE(consume_key_with(*ui.ctx, Key::H, kCtrlShift));
    EXPECT_FALSE(consume_key_with(*ui.ctx, Key::H, kCtrlShift));  // consumed: no later widget sees it
    EXPECT_TRUE(consume_key_with(*ui.ctx, Key::H, kCtrl));
    EXPECT_FALSE(consume_key_with(*ui.ctx, Key::H, kNone));
  });
  kit.input().key(Key::J);
  kit.frame([&](Ui& ui) {
    EXPECT_TRUE(consume_key_with(*ui.ctx, Key::J, kNone));
    EXPECT_FALSE(key_pressed(*ui.ctx, Key::J));
    // Dear ImGui's key state is indexed by SDL scancode here, so a key without an ImGuiKey lookup
    // can be checked through scancode_of.
    EXPECT_FALSE(ImGui::IsKeyPressed(scancode_of(Key::J)));
  });
}

TEST(Keys, TabNeverReachesImGui) {
  HeadlessKit kit;
  kit.input().key_down(Key::Tab);
  kit.frame([&](Ui& ui) {
    EXPECT_TRUE(pointer_press_or_tab(*ui.ctx));
    // Tab is Dear ImGui's own key for moving between fields. The kit still sees the press, as the
    // line above shows, but Dear ImGui must not act on it as well.
    EXPECT_FALSE(ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab)));
  });
}

TEST(KeySteps, ConsumeOneKeyInOrder) {
  HeadlessKit kit;
  kit.input().key(Key::ArrowRight).key(Key::ArrowLeft);
  kit.frame([&](Ui& ui) {
    // The arguments are the current index and the number of segments. Right from 0 gives 1; Left
    // from 0 wraps to 2. Each call takes a single press, and a default KeyStep means that no key
    // was taken.
    EXPECT_EQ(segmented_key_step(*ui.ctx, 0, 3), (KeyStep<std::size_t>{true, 1}));
    EXPECT_TRUE(arrow_left_or_right_pressed(*ui.ctx));  // ArrowLeft is still there for later widgets
    EXPECT_EQ(segmented_key_step(*ui.ctx, 0, 3), (KeyStep<std::size_t>{true, 2}));
    EXPECT_EQ(segmented_key_step(*ui.ctx, 0, 3), (KeyStep<std::size_t>{}));
  });
  struct Case {
    Key key;
    std::size_t from;
    std::size_t expected;
  };
  // End goes to the last of three segments and Home to the first, while the arrows wrap at both
  // ends: Left from 0 gives 2, Right from 2 gives 0.
  for (const Case c : {Case{Key::End, 0, 2}, Case{Key::ArrowLeft, 0, 2}, Case{Key::ArrowRight, 2, 0}, Case{Key::Home, 2, 0}}) {
    kit.input().key(c.key);
    kit.frame([&](Ui& ui) { EXPECT_EQ(segmented_key_step(*ui.ctx, c.from, 3).value, c.expected); });
  }
}

TEST(KeySteps, TabStepWithUnknownAndSingleTabs) {
  HeadlessKit kit;
  const WidgetId ids[] = {11, 22, 33};
  struct Case {
    Key key;
    WidgetId expected;
  };
  for (const Case c : {Case{Key::ArrowRight, 22}, Case{Key::ArrowLeft, 33}, Case{Key::Home, 11}, Case{Key::End, 33}}) {
    kit.input().key(c.key);
    // Id 99 is not in the list, and the step then behaves as if the first tab were current: Right
    // gives 22, Left wraps to 33.
    kit.frame([&](Ui& ui) { EXPECT_EQ(tab_key_step(*ui.ctx, ids, 99), (KeyStep<WidgetId>{true, c.expected})); });
  }
  const WidgetId one[] = {7};
  kit.input().key(Key::ArrowRight).key(Key::ArrowLeft);
  kit.frame([&](Ui& ui) {
    // With a single tab both directions wrap back to that same tab.
    EXPECT_EQ(tab_key_step(*ui.ctx, one, 7).value, 7u);
    EXPECT_EQ(tab_key_step(*ui.ctx, one, 7).value, 7u);
  });
}

TEST(KeySteps, PaletteAndSelect) {
  HeadlessKit kit;
  kit.input().key(Key::Home).key(Key::End);
  kit.frame([&](Ui& ui) {
    // One call handles one key, so Home yields its step and the End press from the same frame
    // remains.
    EXPECT_EQ(palette_key_step(*ui.ctx), (KeyStep<std::int16_t>{true, -10000}));
    EXPECT_TRUE(key_pressed(*ui.ctx, Key::End));
  });
  kit.input().key(Key::ArrowUp).key(Key::ArrowDown, kCtrl);
  kit.frame([&](Ui& ui) {
    EXPECT_EQ(select_key_step(*ui.ctx), (KeyStep<std::int8_t>{true, -1}));
    EXPECT_EQ(select_key_step(*ui.ctx), (KeyStep<std::int8_t>{}));  // Ctrl+ArrowDown does not count
  });
}

TEST(ImeScan, LastInputMethodEventDecides) {
  struct Case {
    const char* name;
    void (*script)(zintutest::InputScript&);
    ImeScan expected;
  };
  // The first expected flag tells whether the frame held any input-method event, the second
  // whether a composition is still open after the last one. Plain text sets neither, and an empty
  // pre-edit counts as an event but leaves nothing open.
  const Case cases[] = {
      {"none", [](zintutest::InputScript& s) { s.text("a"); }, {false, false}},
      {"composing", [](zintutest::InputScript& s) { s.preedit("ni"); }, {true, true}},
      {"pre-edit then commit", [](zintutest::InputScript& s) { s.preedit("ni").commit("\xe4\xbd\xa0"); }, {true, false}},
      {"empty pre-edit", [](zintutest::InputScript& s) { s.preedit(""); }, {true, false}},
      {"end", [](zintutest::InputScript& s) { s.preedit("a").ime_end(); }, {true, false}},
  };
  for (const Case& c : cases) {
    // A new kit for each case keeps a composition left open by one script from affecting the next.
    HeadlessKit kit;
    c.script(kit.input());
    kit.frame([&](Ui& ui) { EXPECT_EQ(ime_composition_active(*ui.ctx), c.expected) << c.name; });
  }
}

TEST(PointerReads, PressReleaseAndWindowFlags) {
  HeadlessKit kit;
  kit.frame([&](Ui& ui) {
    // Before any pointer event there is no position at all, not a position of zero.
    EXPECT_FALSE(viewport_info_read(*ui.ctx).pointer);
    EXPECT_EQ(viewport_maximized_fullscreen(*ui.ctx), (ViewportState{false, false}));
  });
  kit.input().pointer_move({3, 4}).press();
  kit.set_window(false, true);
  kit.frame([&](Ui& ui) {
    const ViewportInfo info = viewport_info_read(*ui.ctx);
    EXPECT_EQ(info.pointer, (Vec2{3, 4}));
    EXPECT_TRUE(info.primary_pressed && info.fullscreen);
    EXPECT_TRUE(pointer_press_or_tab(*ui.ctx));
  });
  kit.input().release();
  kit.frame([&](Ui& ui) {
    const PointerRecord p = scrim_pointer_read(*ui.ctx);
    EXPECT_TRUE(p.primary_released);
    // Pressed and released mark the frame of the change, so the press from the previous frame must
    // be gone by now.
    EXPECT_FALSE(p.primary_pressed);
  });
}

// The pass's wheel steps and the held button reach the kit, not only Dear ImGui; a drag's end is reported on the
// widget in the frame of the release.
TEST(PointerReads, WheelHeldButtonAndDragEnd) {
  HeadlessKit kit;
  const WidgetId id = hash_id_str("drag-me");
  Response last;
  const auto draw = [&](Ui& ui) { last = allocate_with_id(ui, id, {200, 100}, Sense::drags()); };
  // Two wheel events in one frame are added up, 1 + 2 = 3, and are not reduced to the latest.
  kit.input().pointer_move({50, 50}).wheel({0, 1}).wheel({0, 2});
  kit.frame(draw);
  EXPECT_EQ(kit.ctx().pointer.wheel_delta, (Vec2{0, 3}));
  EXPECT_FALSE(kit.ctx().pointer.primary_down);
  kit.frame(draw);
  EXPECT_EQ(kit.ctx().pointer.wheel_delta, (Vec2{0, 0}));  // one pass's steps only
  kit.input().press();
  kit.frame(draw);
  EXPECT_TRUE(kit.ctx().pointer.primary_down);
  bool started = false;
  for (int i = 1; i <= 4; ++i) {
    // The pointer moves to x = 60, 70, 80 and 90, one step per frame. drag_started is gathered
    // over all four frames because the test does not fix which move turns the press into a drag.
    kit.input().pointer_move({50.0f + 10.0f * static_cast<float>(i), 50});
    kit.frame(draw);
    started |= last.drag_started;
    EXPECT_FALSE(last.drag_stopped);
  }
  EXPECT_TRUE(started);
  EXPECT_TRUE(kit.ctx().pointer.primary_down);  // held across frames without new button events
  kit.input().release();
  kit.frame(draw);
  EXPECT_TRUE(last.drag_stopped);
  EXPECT_FALSE(kit.ctx().pointer.primary_down);
  // One more frame without input shows that drag_stopped lasts for a single frame and does not
  // stay set.
  kit.frame(draw);
  EXPECT_FALSE(last.drag_stopped);
}

}  // namespace

}  // namespace input_test
