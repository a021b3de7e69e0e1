// The two report fonts as read-only program data (see cores/pdf-core/CMakeLists.txt for the files).
// Each blob is followed by its size as a 64-bit value, so C++ sees a pointer and a length.
    .section .rodata.report_fonts,"a",@progbits

    .global pdf_report_inter_data
    .global pdf_report_inter_size
    .balign 16
pdf_report_inter_data:
    .incbin REPORT_INTER_FILE
pdf_report_inter_end:
    .balign 8
pdf_report_inter_size:
    .quad pdf_report_inter_end - pdf_report_inter_data

    .global pdf_report_noto_data
    .global pdf_report_noto_size
    .balign 16
pdf_report_noto_data:
    .incbin REPORT_NOTO_FILE
pdf_report_noto_end:
    .balign 8
pdf_report_noto_size:
    .quad pdf_report_noto_end - pdf_report_noto_data

    .section .note.GNU-stack,"",@progbits
