// Installing an unchanged theme allocates nothing, nor does a steady pass of a clipped list: counted with a
// replaced global operator new (this test binary's allocations all pass through it; only the counter's window
// matters) and, for the passes, with Dear ImGui's allocator hooks, which ImGui's own buffers go through.
#include <gtest/gtest.h>

#include <imgui.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "primitives/context.hpp"
#include "primitives/theme.hpp"
#include "support/clipped_rows.hpp"
#include "support/headless_kit.hpp"

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long> g_imgui_allocations{0};

void* counted_imgui_alloc(std::size_t size, void*) {
  g_imgui_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void imgui_free(void* p, void*) { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replaced new allocates with malloc, so its delete frees; the compiler cannot see the pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(InstallTheme, UnchangedInstallAllocatesNothing) {
  zintutest::HeadlessKit kit;
  const zintu::Theme theme = zintu::theme_light();
  zintu::install_theme(theme, kit.ctx());
  const long before = g_allocations.load();
  for (int i = 0; i < 100; ++i) zintu::install_theme(theme, kit.ctx());
  EXPECT_EQ(g_allocations.load(), before);
  zintu::install_theme(zintu::theme_dark(), kit.ctx());
  EXPECT_GT(g_allocations.load(), before);  // the counter does count: a changed theme rebuilds
}

// Scrolled to the middle of the list, a pass of the clipped rows lays out and paints its labels from what the
// last frame kept: no new, no ImGui allocation, at a thousand rows as at a million.
TEST(ClippedRows, ASteadyPassAllocatesNothing) {
  ImGui::SetAllocatorFunctions(counted_imgui_alloc, imgui_free);
  for (const std::size_t count : {std::size_t{1000}, std::size_t{1'000'000}}) {
    const long imgui_at_start = g_imgui_allocations.load();
    zintutest::HeadlessKit kit;
    zintutest::ClippedRows screen(kit, count);
    EXPECT_GT(g_imgui_allocations.load(), imgui_at_start) << "ImGui's allocations are not counted";
    screen.frame();
    const long before = g_allocations.load();
    const long imgui_before = g_imgui_allocations.load();
    for (int i = 0; i < 20; ++i) screen.frame();
    EXPECT_EQ(g_allocations.load(), before) << count << " rows";
    EXPECT_EQ(g_imgui_allocations.load(), imgui_before) << count << " rows";
    EXPECT_GT(screen.range().first, count / 4) << "the list is not scrolled";
    EXPECT_FALSE(screen.range().empty());
  }
}

}  // namespace
