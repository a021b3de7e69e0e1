// The widget gallery of the contact sheet: kit widgets drawn in a headless kit frame (their real layout,
// input and painting) and shown through the offscreen render harness, by copying the frame's Dear ImGui draw
// lists into the harness's frame. A person looks at the PNGs; the checks only ask that every cell has ink.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zintutest {

// Renders the menu rows, tab strips, key caps and palette rows gallery of the dark and the light theme into
// out/kit-widgets-dark.png and out/kit-widgets-light.png. Returns the faults found (a cell without ink, a
// sheet that cannot be rendered or written), printed by the caller.
std::vector<std::string> write_widget_gallery(const std::filesystem::path& out);

}  // namespace zintutest
