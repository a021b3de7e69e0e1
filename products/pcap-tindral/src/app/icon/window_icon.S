// The window icon's PNG (tools/draw_icon.py draws it), as tindral_window_icon_png and its _size.
#include "font_data/embed.inc"
    .section .rodata.tindral.icon,"a",@progbits
    embed tindral_window_icon_png, WINDOW_ICON_PNG
    .section .note.GNU-stack,"",@progbits
