/*
 * Removes Space and Enter from the input after any click, even a pointer's, on a focused widget.
 */
#include "components/activation.hpp"

#include "primitives/keys.hpp"
#include "primitives/response.hpp"
#include "primitives/ui.hpp"

namespace zintu {

void consume_activation_keys(Ui& ui, const Response& response) {
  if (response.has_focus && response.clicked) consume_space_and_enter(*ui.ctx);
}

}  // namespace zintu
