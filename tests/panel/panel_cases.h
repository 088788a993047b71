#pragma once

// Every panel class with what its model should look like, written out from the models'
// descriptions rather than from the code, for the table-driven panel tests.

#include "panel/TWRCDU.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <ostream>
#include <vector>

// The panel's size in the window.
inline const QRectF panelFrame(0.0, 0.0, 576.0, 768.0);

struct ExpectedKey {
    QString tag;
    uint32_t mid;
};

struct PanelCase {
    const char *name;
    qint64 cols;
    qint64 rows;
    // Slots 1 to 15 as "TAG=code" separated by commas, the code being the MID's low byte in
    // hex; an empty entry is an empty slot.
    QString functionKeys;
    bool execLight;
    bool overfly;
    bool angleBracketsKey;
    bool httpGet;
};

// A built panel of the case's class, 576 x 768.
TWRCDU *makePanel(const PanelCase &panel);

inline std::ostream &operator<<(std::ostream &out, const PanelCase &panel)
{
    return out << panel.name;
}

const std::vector<PanelCase> &allPanelCases();

// The function keys of a case by slot (index 0 is slot 1); an empty slot has no tag and MID 0.
std::vector<ExpectedKey> functionKeysBySlot(const PanelCase &panel);

// The keypad in creation order, DEL already turned into OVFY where the model does so.
std::vector<ExpectedKey> keypad(bool overfly);

// Top-left placements (x, top, width, height): the keypad and function keys from their grids,
// the line-select keys as measured.
QRectF numericKeyPlacement(int index, const QSizeF &size);
QRectF squareKeyPlacement(int index, const QSizeF &size);
QRectF functionKeyPlacement(int slot, const QSizeF &size);
QRectF sideKeyPlacement(bool right, int row, qint64 screenRows, const QSizeF &size);

// A top-left placement as a frame in a 768-point-high panel.
QRectF fromTop(const QRectF &placement);
