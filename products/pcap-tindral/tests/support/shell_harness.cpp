#include "support/shell_harness.hpp"

#include <iterator>
#include <utility>

#include "ui/shell/shell.hpp"

namespace tindraltest {

ShellHarness::ShellHarness() : ctx(make_kit_context(kit, &scheme)) {
  app.ctx = ctx;
  link = attach_worker_link(app);
  kit.set_accessibility(true);
}

ShellHarness::~ShellHarness() = default;

tindral::UiActions ShellHarness::frame(const tindral::RenderShell* shell) {
  tindral::UiActions seen;
  bool recorded = false;
  auto wrapped = [&](zintu::Ui& ui, const tindral::FrameView& view, tindral::EditorForm& form,
                     tindral::UiActions& actions) {
    if (shell != nullptr) {
      (*shell)(ui, view, form, actions);
    } else {
      tindral::render_shell(ui, view, form, actions);
    }
    // The first pass supplies the actions unless it pushed none; then a later one does (frame.cpp).
    if (!recorded || seen.empty()) {
      seen = actions;
      recorded = true;
    }
  };
  gui_frame(kit, [&](zintu::Ui& ui) { tindral::update(app, *ctx, ui, wrapped); });
  return seen;
}

tindral::UiActions ShellHarness::panel(tindral::RenderShell panel, std::string status_text,
                                       std::string status_counter) {
  tindral::UiActions pushed;
  gui_frame(kit, [&](zintu::Ui& ui) {
    const tindral::FrameView view{.app = app,
                                  .ctx = *ctx,
                                  .status_text = status_text,
                                  .status_counter = status_counter,
                                  .notices_text = tindral::kThirdPartyNoticesText,
                                  .hovered_file_text = app.hovered_file_text};
    pushed.clear();
    panel(ui, view, draft, pushed);
  });
  return pushed;
}

tindral::UiActions ShellHarness::click(zintu::Vec2 at, const tindral::RenderShell* panel) {
  tindral::UiActions all;
  const auto step = [&] {
    tindral::UiActions pushed = panel != nullptr ? this->panel(*panel) : frame();
    all.insert(all.end(), std::make_move_iterator(pushed.begin()), std::make_move_iterator(pushed.end()));
  };
  kit.input().pointer_move(at);
  step();
  step();
  kit.input().press();
  step();
  kit.input().release();
  step();
  return all;
}

const zintu::A11yNode* ShellHarness::labelled(std::string_view label) {
  for (const zintu::A11yNode& node : kit.ctx().a11y.nodes) {
    const bool named =
        (node.label && *node.label == label) || (node.info && node.info->label && *node.info->label == label);
    if (named) return &node;
  }
  return nullptr;
}

}  // namespace tindraltest
