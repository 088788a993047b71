#pragma once

#include <QColor>

#include <cstdint>

// A cell's packed colour: red in bits 24-31, green 16-23, blue 8-15, alpha 0-7.
inline QColor twrcdu_cell_colour(uint32_t packed)
{
    return {int(packed >> 24), int((packed >> 16) & 0xFF), int((packed >> 8) & 0xFF),
        int(packed & 0xFF)};
}
