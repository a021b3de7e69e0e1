// Speed of the kit's text entry widgets in a headless pass, over the kit's fonts and without the shape log;
// items are passes.
//   BM_fields_pass                      a screenful: 30 text fields in the four statuses (one focused), five
//                                       search fields, a secret field, a 200-line code editor, 20 chips and
//                                       20 key/value rows
//   BM_text_field_pass/bytes/focused    one text field holding `bytes` of text, unfocused (0) or focused (1)
//   BM_bare_input_text_pass/bytes/focused  the same text in a bare ImGui InputTextWithHint, the peer the field
//                                       is measured against, in the field's font (the field adds its frame,
//                                       ids, focus joining and the check that keeps the caller's bytes)
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
// imgui_stdlib.h leans on imgui.h for IMGUI_API, so it comes after it.
#include <imgui_stdlib.h>

#include "components/chip.hpp"
#include "components/code_editor.hpp"
#include "components/key_value_row.hpp"
#include "components/search_field/search_field.hpp"
#include "components/text_field.hpp"
#include "pass_loop.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace fields_bench {

namespace {

using namespace zintu;
using zintubench::run_passes;

void prepare(zintutest::HeadlessKit& kit) {
  zintubench::prepare_window_like(kit);
}

// A one-line text of `bytes` printable ASCII bytes: words of a packet dump.
std::string line_of(std::size_t bytes) {
  static constexpr std::string_view kWords[] = {"GET", "/index.html", "HTTP/1.1", "Host:", "example.org", "0x1f",
                                                "Content-Length:", "1460", "ACK", "seq=4242"};
  std::string out;
  // The loop enters with at most bytes - 1 characters and the longest word, with its space, adds
  // 16, so the text peaks at bytes + 15 and the reserve covers it without a second allocation.
  out.reserve(bytes + 16);
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out += kWords[i % std::size(kWords)];
    out += ' ';
  }
  // Cuts the overshoot of the last word so the length is exact: for 10 bytes the loop stops at 16
  // characters and "GET /index" remains. Zero bytes give an empty string.
  out.resize(bytes);
  return out;
}

Rect column(float left, float width) { return Rect{{left, 10.0f}, {left + width, 850.0f}}; }

// The texts live outside the draw lambda because the widgets take pointers to them; they must
// outlive every pass and keep their addresses, so no vector here may grow once drawing starts.
void BM_fields_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  std::vector<std::string> texts;
  for (int i = 0; i < 30; ++i) texts.push_back(i % 3 == 0 ? std::string() : fmt::format("10.0.{}.{}", i, i * 7));
  std::array<std::string, 5> queries{"tcp", "", "dns.qry", "", "10.0.0.1"};
  std::string secret = "hunter2-not-a-real-one";
  std::string code;
  for (int i = 0; i < 200; ++i) code += fmt::format("{:04x}  45 00 00 3c 1c 46 40 00 40 06 b1 e6 ac 10 00 {:02x}\n", i * 16, i % 256);
  static constexpr const char* kChips[] = {"SYN", "ACK", "FIN", "RST", "PSH", "URG", "ECE", "CWR", "1×", "2×"};
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 20; ++i) rows.emplace_back(fmt::format("Field {}", i), fmt::format("0x{:04x}", i * 257));
  WidgetId focus_target = 0;

  const auto draw = [&](Ui& ui) {
    // Column 0 spans x 10 to 280 and column 1 spans 290 to 560, which leaves both clear of the
    // middle column at 580.
    for (int col = 0; col < 2; ++col) {
      ChildSpec spec;
      spec.id = id_of_text_and_index("text-col", static_cast<std::uint64_t>(col));
      spec.max_rect = column(10.0f + 280.0f * static_cast<float>(col), 270.0f);
      ui_child(ui, std::move(spec), [&](Ui& c) {
        for (int i = 0; i < 15; ++i) {
          const int n = col * 15 + i;
          TextField f;
          f.id = static_cast<WidgetId>(n + 1);
          f.text = &texts[static_cast<std::size_t>(n)];
          f.hint = "Address";
          // The remainder gives 8 plain, 8 success, 7 warning and 7 error fields. Empty texts
          // follow n % 3, so over 12 fields each status meets both an empty and a filled text.
          switch (n % 4) {
            case 1: f.status.kind = FieldStatus::Kind::Success; break;
            case 2: f.status = FieldStatus{FieldStatus::Kind::Warning, "Looks like a private address"}; break;
            case 3: f.status = FieldStatus{FieldStatus::Kind::Error, "Not an IPv4 address"}; break;
            default: break;
          }
          // The id depends on the column's Ui, so it can only be worked out while drawing. Field 0
          // is the target, and its text is empty.
          if (n == 0) focus_target = text_field_edit_id(text_field_id(c, f.id));
          text_field_show(c, f);
        }
      });
    }
    ChildSpec mid;
    mid.id = hash_id_str("mid-col");
    mid.max_rect = column(580.0f, 400.0f);
    ui_child(ui, std::move(mid), [&](Ui& c) {
      for (std::size_t i = 0; i < queries.size(); ++i) {
        SearchField s;
        s.id = 100 + i;
        s.text = &queries[i];
        s.hint = "Filter packets";
        s.clear_label = "Clear search";
        // Query 1 is empty and so is query 3, so an empty search field is drawn both with the key
        // hint and without it.
        if (i == 1) s.key_hint = "Ctrl+F";
        search_field_show(c, s);
      }
      TextField f;
      f.id = 200;
      f.text = &secret;
      f.hint = "Token";
      f.secret = true;
      f.reveal_label = "Show";
      f.hide_label = "Hide";
      text_field_show(c, f);
      CodeEditor e;
      e.id = 300;
      e.text = &code;
      e.hint = "Payload";
      e.monospace = true;
      e.rows = 12;
      code_editor_show(c, e);
    });
    ChildSpec right;
    right.id = hash_id_str("right-col");
    right.max_rect = column(1000.0f, 350.0f);
    ui_child(ui, std::move(right), [&](Ui& c) {
      for (int line = 0; line < 4; ++line) {
        ChildSpec row;
        row.id = id_of_text_and_index("chips", static_cast<std::uint64_t>(line));
        row.layout = Layout::left_to_right();
        ui_child(c, std::move(row), [&](Ui& r) {
          for (int i = 0; i < 5; ++i) {
            // n runs from 0 to 19 and each label is used twice, ten apart, so the two uses fall on
            // different lines, whose child Uis have their own ids. The states overlap too: chip 13
            // is both removable and read-only, chip 9 both selected and removable.
            const int n = line * 5 + i;
            Chip chip;
            chip.label = kChips[n % 10];
            chip.selected = n % 3 == 0;
            chip.removable = n % 4 == 1;
            chip.read_only = n % 7 == 6;
            chip.remove_label = "Remove";
            chip_show(r, chip);
          }
        });
      }
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first flag alternates from row to row; the second is true except for the last row,
        // where 19 + 1 < 20 fails.
        key_value_row_show(c, rows[i].first, rows[i].second, i % 2 == 0, i + 1 < rows.size());
      }
    });
  };
  kit.frame(draw);
  // Must follow one drawn frame: until then focus_target is still 0.
  focus_request(kit.ctx(), focus_target);
  run_passes(state, kit, draw);
}
BENCHMARK(BM_fields_pass)->Unit(benchmark::kMillisecond);

// The first argument is the text's size in bytes, the second whether the field has the focus; one
// frame is drawn ahead of the passes so that edit_id is known before the request.
void BM_text_field_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  std::string text = line_of(static_cast<std::size_t>(state.range(0)));
  WidgetId edit_id = 0;
  const auto draw = [&](Ui& ui) {
    TextField f;
    f.id = 1;
    f.text = &text;
    f.hint = "Payload";
    edit_id = text_field_edit_id(text_field_id(ui, f.id));
    text_field_show(ui, f);
  };
  kit.frame(draw);
  if (state.range(1) != 0) focus_request(kit.ctx(), edit_id);
  run_passes(state, kit, draw);
  if (text.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("the text changed");
  // Compared in both directions: an unfocused run that ended with the keyboard taken is rejected
  // just like a focused run that lost it.
  if (text_edit_wants_keyboard(kit.ctx()) != (state.range(1) != 0)) {
    state.SkipWithError("the field's focus is not the one asked for");
  }
}
// The product gives four runs: 64 KiB and 1 MiB, each unfocused and focused.
BENCHMARK(BM_text_field_pass)->ArgsProduct({{65536, 1048576}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_bare_input_text_pass(benchmark::State& state) {
  zintutest::HeadlessKit kit;
  prepare(kit);
  std::string text = line_of(static_cast<std::size_t>(state.range(0)));
  // A one-shot request, cleared by the first draw, so later passes don't ask for the focus again.
  bool focus = state.range(1) != 0;
  bool active = false;
  // The field's font, so that the two differ only by what the field adds.
  ImFont* font = font_book_font(*kit.ctx().font_book, kProportional, 13.0f);
  const auto draw = [&](Ui&) {
    if (focus) {
      // Applies to the next widget submitted, so it has to come before the input.
      ImGui::SetKeyboardFocusHere();
      focus = false;
    }
    ImGui::PushFont(font);
    ImGui::SetNextItemWidth(240.0f);
    ImGui::InputTextWithHint("##bare", "Payload", &text);
    // Reads the state of the last item submitted, so nothing may be drawn between the input and
    // this line. After the run it holds the final pass's answer.
    active = ImGui::IsItemActive();
    ImGui::PopFont();
  };
  // No frame is drawn beforehand, since the focus request needs no id; it goes out in the first
  // pass.
  run_passes(state, kit, draw);
  if (active != (state.range(1) != 0)) state.SkipWithError("the edit's focus is not the one asked for");
}
BENCHMARK(BM_bare_input_text_pass)->ArgsProduct({{65536, 1048576}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace fields_bench
