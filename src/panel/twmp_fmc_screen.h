#pragma once

#include <cstdint>

// One character cell of the CDU screen.
struct twmp_fmc_screen_c_s {
    uint8_t row; // the cell's own row, written when the screen is cleared
    uint8_t col; // the cell's own column, written when the screen is cleared
    uint8_t fsize; // font size code: 26 is the normal size, 0 reads as 26
    char chr; // a Mac OS Roman byte; 0 draws as a blank
    uint32_t colour; // red in bits 24-31, green 16-23, blue 8-15, alpha 0-7
};

constexpr int twmp_fmc_screen_max_rows = 16;
constexpr int twmp_fmc_screen_max_cols = 30;

// The fixed cell matrix; a panel uses the top-left part of it that its model needs.
struct twmp_fmc_screen_s {
    twmp_fmc_screen_c_s matrix[twmp_fmc_screen_max_rows][twmp_fmc_screen_max_cols];
};
