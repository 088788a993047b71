/*
 * Builds the table that the parameterised panel tests run over, one PanelCase per registered panel
 * class, plus helpers that turn a case into expected keys and places. Function keys are written as
 * compact "TAG=hex" strings; functionKeysBySlot parses them into tags and MIDs by adding the hex
 * byte to 0x21001F00, and keypad produces the fixed keypad list in creation order. The placement
 * helpers give each key's top-left rectangle from grid arithmetic or measured tops. fromTop then
 * flips that rectangle into the panel's 768-point-high frame, which is what the tests compare with
 * key frames.
 */
#include "panel_cases.h"

#include "panel/TWRCDUPanelClasses.h"

#include <cstring>

#include <QStringList>

namespace {

// Fills slots 11 and 12 with the caller's two entries. Counting commas, the template has ten
// entries before %1 and three after it, with EXEC in slot 15.
QString boeingPlugin(const char *slots11And12)
{
    return QStringLiteral("INIT REF=51,FIX=56,MENU=52,PREV PAGE=54,RTE=58,LEGS=57,NAV RAD=95,"
                          "NEXT PAGE=55,DEP ARR=5A,HOLD=5C,%1,VNAV=8F,PROG=5E,==== EXEC=5F")
        .arg(QLatin1String(slots11And12));
}

// Inserts the caller's entry as slot 12 of the 15. The A320 passes "=9C", which gives a key with
// an empty tag and code 0x9C.
QString airbus(const char *slot12)
{
    return QStringLiteral("DIR=97,F-PLN=96,\u2190=9B,\u2192=9A,PROG=5E,RAD NAV=95,\u2191=98,"
                          "\u2193=99,PERF=94,FUEL PRED=93,INIT=51,%1,DATA=92,AIR PORT=91,"
                          "MCDU MENU=52")
        .arg(QLatin1String(slot12));
}

// Fifteen slots, with "==== EXEC" in slot 15; the P757 case is derived from this by text
// replacement.
const QString set737 = QStringLiteral(
    "INIT REF=51,MENU=52,N1 LIMIT=53,PREV PAGE=54,RTE=58,LEGS=57,FIX=56,NEXT PAGE=55,CLB=59,"
    "DEP ARR=5A,CRZ=5B,HOLD=5C,DES=5D,PROG=5E,==== EXEC=5F");

// Must equal panelFrame's height, because fromTop flips every placement against it.
constexpr qreal panelHeight = 768.0;

} // namespace

const std::vector<PanelCase> &allPanelCases()
{
    // Empty entries in the XPLANE string (slots 3, 5, 7, 9, 11 and 13) become empty slots. The
    // P757 swaps N1 LIMIT for DIR INTC in slot 3.
    static const std::vector<PanelCase> cases = {
        // name, cols, rows, function keys, EXEC light, OVFY, "<>", HTTP
        {"TWRCDU", 25, 14, {}, false, false, false, false},
        {"TWRCDUX737", 25, 14, set737, true, false, false, false},
        {"TWRCDUIX733", 24, 14, set737, true, false, true, false},
        {"TWRCDUP757", 24, 14,
            QString(set737).replace("MENU=52,N1 LIMIT=53", "MENU=52,DIR INTC=97"), true, false,
            false, true},
        {"TWRCDUXFMC", 30, 14, boeingPlugin("AP=50,PERF=94"), true, false, false, false},
        {"TWRCDUUFMC", 25, 14, boeingPlugin("ATC=8B,FMC COMM=8C"), true, false, false, false},
        {"TWRCDUP777", 24, 14, boeingPlugin("ALTN=8A,FMC COMM=8C"), true, false, false, false},
        {"TWRCDUCRJ200", 24, 15,
            "MSG=8D,INDEX=90,DIR INTC=97,RADIO=9F,FPLN=96,LEGS=57,PERF=94,MFD MENU=9E,DEP ARR=5A,"
            "HOLD=5C,PREV PAGE=54,VNAV=8F,NEXT PAGE=55,MCDU MENU=52,EXEC=5F",
            false, false, false, false},
        {"TWRCDUXPLANE", 25, 14,
            "INIT=51,APT=80,,PREV SEG=54,,VOR=81,,NEXT SEG=55,,NDB=82,,FIX=83,,LAT LON=84,-D->=5F",
            false, false, false, false},
        {"TWRCDUA320", 26, 14, airbus("=9C"), false, true, false, false},
        {"TWRCDUA320Q", 24, 14, airbus("SEC F-PLN=89"), false, true, true, false},
    };
    return cases;
}

// Linear search of the class registry by exact name. It returns nullptr when no class matches;
// otherwise it returns a new panel that the caller owns.
TWRCDU *makePanel(const PanelCase &panel)
{
    for (const TWRCDUPanelClass &panelClass : twrcdu_panel_classes()) {
        if (std::strcmp(panelClass.name, panel.name) == 0)
            return panelClass.create(panelFrame, nullptr);
    }
    return nullptr;
}

// Returns early on an empty string, because splitting "" would yield one empty entry, and so one
// empty slot. Otherwise, an empty entry becomes {"", 0}. For "==== EXEC=5F", the split at the last
// '=' gives the tag "==== EXEC" and the MID 0x21001F00 + 0x5F = 0x21001F5F.
std::vector<ExpectedKey> functionKeysBySlot(const PanelCase &panel)
{
    std::vector<ExpectedKey> keys;
    if (panel.functionKeys.isEmpty())
        return keys;
    for (const QString &entry : panel.functionKeys.split(u',')) {
        if (entry.isEmpty()) {
            keys.push_back({QString(), 0});
            continue;
        }
        // Uses the last '=' because a tag such as "==== EXEC" contains '=' itself.
        const qsizetype equals = entry.lastIndexOf(u'=');
        keys.push_back(
            {entry.left(equals), 0x21001F00u + entry.mid(equals + 1).toUInt(nullptr, 16)});
    }
    return keys;
}

// Numeric keys run column by column (1, 4, 7, . first), then letters A to Z (0x60 to 0x79), then
// SP, DEL or OVFY, / and CLR, for 42 keys in all.
std::vector<ExpectedKey> keypad(bool overfly)
{
    std::vector<ExpectedKey> keys;
    const QStringList numeric = {"1", "4", "7", ".", "2", "5", "8", "0", "3", "6", "9", "+/-"};
    const uint32_t numericCodes[]
        = {0x41, 0x44, 0x47, 0x4A, 0x42, 0x45, 0x48, 0x40, 0x43, 0x46, 0x49, 0x4B};
    for (qsizetype i = 0; i < numeric.size(); ++i)
        keys.push_back({numeric[i], 0x21001F00u + numericCodes[i]});
    for (char32_t letter = U'A'; letter <= U'Z'; ++letter)
        keys.push_back({QString(QChar(letter)), 0x21001F60u + (letter - U'A')});
    keys.push_back({"SP", 0x21001F7A});
    keys.push_back(overfly ? ExpectedKey {"OVFY", 0x21001F9D} : ExpectedKey {"DEL", 0x21001F7B});
    keys.push_back({"/", 0x21001F7C});
    keys.push_back({"CLR", 0x21001F7D});
    return keys;
}

// Columns of four keys spaced 45 points apart; index 5 falls in column 1, row 1, at (118.5, 615).
QRectF numericKeyPlacement(int index, const QSizeF &size)
{
    return {QPointF(73.5 + 45.0 * (index / 4), 570.0 + 45.0 * (index % 4)), size};
}

// Rows of five keys spaced 47.25 points apart; index 7 falls in column 2, row 1, at (342, 519).
QRectF squareKeyPlacement(int index, const QSizeF &size)
{
    return {QPointF(247.5 + 47.25 * (index % 5), 471.75 + 47.25 * (index / 5)), size};
}

// Slot 15 is handled first because the column search would read past columnStarts for it. It sits
// one row down, 1.68 steps beyond the fifth column. For slot 10, the loop stops at column 2 (start
// 9), so the key goes at (72 + 2*across, 364.5 + down).
QRectF functionKeyPlacement(int slot, const QSizeF &size)
{
    const qreal across = size.width() + 4.5;
    const qreal down = size.height() + 4.5;
    if (slot == 15)
        return {QPointF(72.0 + 4 * across + 1.68 * across, 364.5 + down), size};
    // Columns of four, four, two, two and two slots.
    const int columnStarts[] = {1, 5, 9, 11, 13, 15};
    int column = 0;
    while (slot >= columnStarts[column + 1])
        ++column;
    return {QPointF(72.0 + column * across, 364.5 + (slot - columnStarts[column]) * down), size};
}

// Only rows 0 to 5 are valid indices into the measured tops.
QRectF sideKeyPlacement(bool right, int row, qint64 screenRows, const QSizeF &size)
{
    // Beside every second screen row from row 2: 42 points apart on a 14-row screen, 39.2 on
    // the 15-row one, whose first key sits 2 points higher. 15 points in from either side.
    static const qreal tops14[6] = {75.0, 117.0, 159.0, 201.0, 243.0, 285.0};
    static const qreal tops15[6] = {73.0, 112.2, 151.4, 190.6, 229.8, 269.0};
    const qreal top = (screenRows == 15 ? tops15 : tops14)[row];
    return {QPointF(right ? 513.0 : 15.0, top), size};
}

// Flips the top edge: the new y is 768 - top - height, so a key with top 75 and height 30 gets y
// 663.
QRectF fromTop(const QRectF &placement)
{
    return {placement.x(), panelHeight - placement.y() - placement.height(), placement.width(),
        placement.height()};
}
