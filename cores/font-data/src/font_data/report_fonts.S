// The two report fonts, which the PDF report subsets and the kit draws CJK text with. One object of their own,
// so that a program linking only the report engine does not carry the kit's fonts.
#include "embed.inc"
    .section .rodata.font_data.report,"a",@progbits
    embed font_data_inter_variable, FONT_INTER_VARIABLE
    embed font_data_noto_cjk_sc, FONT_NOTO_CJK_SC
    .section .note.GNU-stack,"",@progbits
