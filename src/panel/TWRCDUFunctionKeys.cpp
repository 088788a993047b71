#include "panel/TWRCDUFunctionKeys.h"

#include "panel/TWRCDU.h"

#include <QString>

namespace TWRCDUFunctionKeys {

namespace {

constexpr qreal gridLeft = 72.0;
constexpr qreal gridTop = 364.5;
constexpr qreal keyGap = 4.5;
// How far right of column 4 the EXEC place lies, in horizontal pitches.
constexpr qreal execOffset = 1.68;

struct GridPlace {
    int column;
    int row;
};

// Slots 1 to 14: two full columns of four, then three columns of two.
constexpr GridPlace gridPlaces[slotCount - 1] = {
    {0, 0},
    {0, 1},
    {0, 2},
    {0, 3},
    {1, 0},
    {1, 1},
    {1, 2},
    {1, 3},
    {2, 0},
    {2, 1},
    {3, 0},
    {3, 1},
    {4, 0},
    {4, 1},
};

// The top-left placement of a slot (1 to 15) for keys of this size.
QRectF slotPlacement(int slot, const QSizeF &keySize)
{
    const qreal columnPitch = keySize.width() + keyGap;
    const qreal rowPitch = keySize.height() + keyGap;
    const auto columnX = [&](int column) { return gridLeft + column * columnPitch; };
    const auto rowTop = [&](int row) { return gridTop + row * rowPitch; };
    if (slot == slotCount)
        return {QPointF(columnX(4) + execOffset * columnPitch, rowTop(1)), keySize};
    const GridPlace place = gridPlaces[slot - 1];
    return {QPointF(columnX(place.column), rowTop(place.row)), keySize};
}

} // namespace

TWRCDUButton *add(TWRCDU &panel, const KeySet &keys)
{
    const QPixmap image = panel.rectButtonImage();
    const QSizeF keySize = image.deviceIndependentSize();
    TWRCDUButton *lastSlotKey = nullptr;
    for (int slot = 1; slot <= slotCount; ++slot) {
        const std::optional<Key> &key = keys[slot - 1];
        if (!key)
            continue;
        TWRCDUButton *made = panel.addFMCButton(
            QString::fromUtf8(key->tag), image, key->mid, slotPlacement(slot, keySize));
        if (slot == slotCount)
            lastSlotKey = made;
    }
    return lastSlotKey;
}

} // namespace TWRCDUFunctionKeys
