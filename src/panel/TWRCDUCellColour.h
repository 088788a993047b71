#pragma once

#include <QColor>

#include <cstdint>

// A cell's packed colour: red in bits 24-31, green 16-23, blue 8-15, alpha 0-7.
constexpr uint32_t twrcdu_pack_cell_colour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return uint32_t(red) << 24 | uint32_t(green) << 16 | uint32_t(blue) << 8 | alpha;
}

inline QColor twrcdu_cell_colour(uint32_t packed)
{
    return {int(packed >> 24), int((packed >> 16) & 0xFF), int((packed >> 8) & 0xFF),
        int(packed & 0xFF)};
}
