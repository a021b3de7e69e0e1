// The licence texts of the three font families, shown by the program's notices.
#include "embed.inc"
    .section .rodata.font_data.licences,"a",@progbits
    embed font_data_inter_licence, FONT_INTER_LICENCE
    embed font_data_noto_cjk_licence, FONT_NOTO_CJK_LICENCE
    embed font_data_dejavu_licence, FONT_DEJAVU_LICENCE
    .section .note.GNU-stack,"",@progbits
