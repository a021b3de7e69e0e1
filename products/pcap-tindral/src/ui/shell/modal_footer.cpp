#include "ui/shell/modal_footer.hpp"

namespace tindral {

void modal_footer_row(zintu::Ui& ui, zintu::FnRef<void(zintu::Ui&)> content) { content(ui); }

}  // namespace tindral
