// The kit's fonts: the three static Inter instances and DejaVu Sans Mono.
#include "embed.inc"
    .section .rodata.font_data.kit,"a",@progbits
    embed font_data_inter_400, FONT_INTER_400
    embed font_data_inter_500, FONT_INTER_500
    embed font_data_inter_600, FONT_INTER_600
    embed font_data_dejavu_sans_mono, FONT_DEJAVU_SANS_MONO
    .section .note.GNU-stack,"",@progbits
