// App's making, moves and end: the one file of App that needs the action kinds (for the frame's list of
// actions), kept apart so that a change of the kinds does not recompile the rest of the state's code.
#include "app/app_state.hpp"
#include "app/pending_dialog.hpp"
#include "app/ui_action.hpp"
#include "app/worker_client.hpp"
#include "dialog/file_dialog.hpp"

namespace tindral {

App::App() = default;
App::App(App&& other) noexcept = default;
App& App::operator=(App&& other) noexcept = default;
App::~App() = default;

}  // namespace tindral
