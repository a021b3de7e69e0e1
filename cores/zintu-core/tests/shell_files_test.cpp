// What the window shell reads from outside: its state file and the URI list of a drag source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/shell.hpp"
#include "shell/state_file.hpp"
#include "shell/uri_list.hpp"

namespace shell_files_test {

namespace {

using namespace zintu;

// Checks the plain functions behind the shell by passing them text or numbers and comparing what
// comes back; no window is opened. Window states go through writer and reader together, or through
// the reader alone when the text is malformed. The path test changes the process environment,
// which other tests in the same process share, so it has to put the old values back.
TEST(StateFile, WrittenStateReadsBack) {
  const WindowState state{1400, 900, 12, -30, true, R"({"5d2f0c7a91e4b3a8":"de"})"};
  EXPECT_EQ(read_window_state(write_window_state(state)), state);
  const WindowState wayland{1000, 700, std::nullopt, std::nullopt, false, "{}"};
  EXPECT_EQ(read_window_state(write_window_state(wayland)), wayland);
}

TEST(StateFile, BrokenOrOutOfRangeTextsReadAsNothing) {
  // Reading is all or nothing: one bad field drops the whole state. A coordinate needs its
  // partner, so x alone is refused, and 18446744073709551615 is 2^64 - 1, which must not wrap to
  // -1 or a small width.
  for (const char* text : {
           "", "{", "[]", "null", R"({"width": 800})", R"({"width": "800", "height": 600})",
           R"({"width": 0, "height": 600})", R"({"width": -5, "height": 600})", R"({"width": 70000, "height": 600})",
           R"({"width": 1.5, "height": 600})", R"({"width": 18446744073709551615, "height": 600})",
           R"({"width": 800, "height": 600, "x": 10})", R"({"width": 800, "height": 600, "x": 10, "y": 2000000})",
           R"({"width": 800, "height": 600, "maximized": 1})", R"({"width": 800, "height": 600, "memory": "de"})",
       }) {
    EXPECT_EQ(read_window_state(text), std::nullopt) << text;
  }
  // Well-formed JSON with an unknown key, which the next check shows is accepted; the padding
  // alone fills the limit, so the length is what gets it refused.
  std::string huge = R"({"width": 800, "height": 600, "pad": ")" + std::string(kStateFileLimit, 'x') + "\"}";
  EXPECT_EQ(read_window_state(huge), std::nullopt);
  auto unknown = read_window_state(R"({"width": 800, "height": 600, "later": [1, 2]})");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->memory, "{}");
}

TEST(StateFile, PathUsesAnAbsoluteDataHomeElseHome) {
  const char* saved_xdg = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied because setenv and unsetenv may invalidate what getenv returned. The pointers are later
  // only tested for null, to tell an unset variable from an empty one.
  const std::string xdg = saved_xdg ? saved_xdg : "";
  const std::string home = saved_home ? saved_home : "";
  ::setenv("HOME", "/home/tester", 1);
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(window_state_path("maker/app"), "/data/maker/app/window-state.json");
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(window_state_path("maker/app"), "/home/tester/.local/share/maker/app/window-state.json");
  EXPECT_EQ(window_state_path(""), std::nullopt);
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "", 1);
  EXPECT_EQ(window_state_path("maker/app"), std::nullopt);
  saved_xdg ? ::setenv("XDG_DATA_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  saved_home ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

TEST(UriList, FirstLocalFileIsDecoded) {
  // Comments and other schemes are skipped, so the third list gives /second.pcap. Each escape is
  // one byte: %C3%BC becomes the two UTF-8 bytes of ü. A cut-off or non-hex escape or a NUL byte
  // gives no path.
  const struct {
    const char* list;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///tmp/B%C3%BCro%20Mitschnitt.pcap\r\n", "/tmp/Büro Mitschnitt.pcap"},
      {"file://localhost/a.pcap", "/a.pcap"},
      {"# comment\r\nhttps://example.org/x.pcap\r\nfile:///second.pcap\r\nfile:///third.pcap", "/second.pcap"},
      {"file://otherhost/a.pcap", std::nullopt},
      {"file:///broken%2", std::nullopt},
      {"file:///broken%zz.pcap", std::nullopt},
      {"file:///nul%00.pcap", std::nullopt},
      {"file:", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(first_file_of_uri_list(c.list), c.path) << c.list;
}

TEST(WindowCommands, ResizeDirectionsMapToTheWindowManagerCodes) {
  // Kit order North, South, East, West, NorthEast, SouthEast, NorthWest, SouthWest; EWMH counts clockwise
  // from the top-left corner.
  const int expected[8] = {1, 5, 3, 7, 2, 4, 0, 6};
  // The two numberings differ, so a direction can't be passed on as it is: East is 2 in the kit
  // and 3 for the window manager.
  for (std::uint8_t d = 0; d < 8; ++d) EXPECT_EQ(net_wm_moveresize_direction(d), expected[d]);
  EXPECT_EQ(net_wm_moveresize_direction(9), 8);
}

}  // namespace

}  // namespace shell_files_test
