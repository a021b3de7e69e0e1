// Installing an unchanged theme allocates nothing: counted with a replaced global operator new (this test
// binary's allocations all pass through it; only the counter's window matters).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "primitives/context.hpp"
#include "primitives/theme.hpp"
#include "support/headless_kit.hpp"

namespace {
std::atomic<long> g_allocations{0};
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

}  // namespace
