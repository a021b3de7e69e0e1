// The application's real GUI context (tindral::KitGuiContext) over the kit's headless harness, as tests and
// benchmarks drive the application core through real kit frames: one font size per family, so the atlas stays
// small; an empty environment, so the first language is the persisted choice or English and never the
// machine's; and a scripted desktop colour scheme. What the harness has no source for, the test sets in the
// kit context's shell record (dropped and hovered files, window handles) and reads back from it (the
// clipboard text, the close command among the window commands).
#pragma once

#include <memory>

#include "app/kit_gui_context.hpp"
#include "primitives/fn_ref.hpp"
#include "support/headless_kit.hpp"

namespace tindraltest {

// The options above: one size per family and an empty environment.
tindral::KitGuiOptions headless_gui_options();

// The context over `kit` with a scripted colour scheme (no preference at first); `scheme`, when given,
// receives the source so that the test can change it. The kit must outlive every UI-thread call of the
// context; its repaint handle may be called from other threads after the kit is gone.
std::shared_ptr<tindral::KitGuiContext> make_kit_context(zintutest::HeadlessKit& kit,
                                                         tindral::ScriptedColorScheme** scheme = nullptr);

// One kit frame as the window runs it: the frame's drops are gone afterwards, the hovered file stays.
void gui_frame(zintutest::HeadlessKit& kit, zintu::FnRef<void(zintu::Ui&)> draw);

}  // namespace tindraltest
