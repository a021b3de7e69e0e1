// The view choices that App and its form hold, one byte each: the workspace, the left rail's tab, the
// inspector's tab and the modal overlay. Shared by the state, the UI actions and the screens.
#pragma once

#include <cstdint>

namespace tindral {

enum class Workspace : std::uint8_t { Workbench = 0, Deliver = 1 };
enum class RailTab : std::uint8_t { Pipeline = 0, Flows = 1 };
enum class InspectorTab : std::uint8_t { Edit = 0, HexDiff = 1, Layers = 2 };
// The modal layer of the window; None shows the workspace (or the startup screen).
enum class Overlay : std::uint8_t { Sanitize = 0, Settings = 1, Shortcuts = 2, About = 3, Notices = 4, None = 5 };

}  // namespace tindral
