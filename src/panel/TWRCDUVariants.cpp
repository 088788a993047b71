#include "panel/TWRCDUVariants.h"

#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUFunctionKeys.h"

using TWRCDUFunctionKeys::Key;
using TWRCDUFunctionKeys::KeySet;

namespace {

constexpr KeySet boeingSet = {{
    Key {"INIT REF", 0x21001F51},
    Key {"MENU", 0x21001F52},
    Key {"N1 LIMIT", 0x21001F53},
    Key {"PREV PAGE", 0x21001F54},
    Key {"RTE", 0x21001F58},
    Key {"LEGS", 0x21001F57},
    Key {"FIX", 0x21001F56},
    Key {"NEXT PAGE", 0x21001F55},
    Key {"CLB", 0x21001F59},
    Key {"DEP ARR", 0x21001F5A},
    Key {"CRZ", 0x21001F5B},
    Key {"HOLD", 0x21001F5C},
    Key {"DES", 0x21001F5D},
    Key {"PROG", 0x21001F5E},
    Key {"==== EXEC", 0x21001F5F},
}};

// The XFMC, UFMC and P777 keys differ only in slots 11 and 12.
constexpr KeySet pluginSet(Key slot11, Key slot12)
{
    return {{
        Key {"INIT REF", 0x21001F51},
        Key {"FIX", 0x21001F56},
        Key {"MENU", 0x21001F52},
        Key {"PREV PAGE", 0x21001F54},
        Key {"RTE", 0x21001F58},
        Key {"LEGS", 0x21001F57},
        Key {"NAV RAD", 0x21001F95},
        Key {"NEXT PAGE", 0x21001F55},
        Key {"DEP ARR", 0x21001F5A},
        Key {"HOLD", 0x21001F5C},
        slot11,
        slot12,
        Key {"VNAV", 0x21001F8F},
        Key {"PROG", 0x21001F5E},
        Key {"==== EXEC", 0x21001F5F},
    }};
}

constexpr Key fmcCommKey {"FMC COMM", 0x21001F8C};

constexpr KeySet crjSet = {{
    Key {"MSG", 0x21001F8D},
    Key {"INDEX", 0x21001F90},
    Key {"DIR INTC", 0x21001F97},
    Key {"RADIO", 0x21001F9F},
    Key {"FPLN", 0x21001F96},
    Key {"LEGS", 0x21001F57},
    Key {"PERF", 0x21001F94},
    Key {"MFD MENU", 0x21001F9E},
    Key {"DEP ARR", 0x21001F5A},
    Key {"HOLD", 0x21001F5C},
    Key {"PREV PAGE", 0x21001F54},
    Key {"VNAV", 0x21001F8F},
    Key {"NEXT PAGE", 0x21001F55},
    Key {"MCDU MENU", 0x21001F52},
    Key {"EXEC", 0x21001F5F},
}};

constexpr KeySet xplaneSet = {{
    Key {"INIT", 0x21001F51},
    Key {"APT", 0x21001F80},
    std::nullopt,
    Key {"PREV SEG", 0x21001F54},
    std::nullopt,
    Key {"VOR", 0x21001F81},
    std::nullopt,
    Key {"NEXT SEG", 0x21001F55},
    std::nullopt,
    Key {"NDB", 0x21001F82},
    std::nullopt,
    Key {"FIX", 0x21001F83},
    std::nullopt,
    Key {"LAT LON", 0x21001F84},
    Key {"-D->", 0x21001F5F},
}};

// The two Airbus MCDUs differ only in slot 12.
constexpr KeySet airbusSet(Key slot12)
{
    return {{
        Key {"DIR", 0x21001F97},
        Key {"F-PLN", 0x21001F96},
        Key {"\u2190", 0x21001F9B},
        Key {"\u2192", 0x21001F9A},
        Key {"PROG", 0x21001F5E},
        Key {"RAD NAV", 0x21001F95},
        Key {"\u2191", 0x21001F98},
        Key {"\u2193", 0x21001F99},
        Key {"PERF", 0x21001F94},
        Key {"FUEL PRED", 0x21001F93},
        Key {"INIT", 0x21001F51},
        slot12,
        Key {"DATA", 0x21001F92},
        Key {"AIR PORT", 0x21001F91},
        Key {"MCDU MENU", 0x21001F52},
    }};
}

// The function keys with slot 15 as the panel's lit EXEC key.
void addKeysWithExecLight(TWRCDU &panel, const KeySet &keys)
{
    panel.setExecButton(TWRCDUFunctionKeys::add(panel, keys));
}

// The Airbus overfly key takes the place of DEL.
void replaceDeleteByOverfly(TWRCDU &panel)
{
    TWRCDUButton *key = panel.buttonWithTag(QStringLiteral("DEL"));
    if (!key)
        return;
    key->setButtonTag(QStringLiteral("OVFY"));
    key->setButtonResource(QVariant::fromValue<uint32_t>(0x21001F9D));
}

// A small "<>" key above the EXEC place, left of the reset key.
void addAngleBracketsKey(TWRCDU &panel)
{
    const QPixmap image = panel.miniRectButtonImage();
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    TWRCDUButton *key = panel.addFMCButton(QStringLiteral("<>"), image, 0x21001FF9,
        {panel.frame().width() - 75.0 - size.width(), 371.25, size.width(), size.height()});
    // Then moved so that its lower edge lies 374.25 points above the panel's bottom edge.
    QRectF frame = key->frame();
    frame.moveTo(frame.x(), panel.bounds().height() - frame.y() - frame.height() + 3.0);
    key->setFrame(frame);
}

} // namespace

void TWRCDUX737::build()
{
    TWRCDU::build();
    addKeysWithExecLight(*this, boeingSet);
}

void TWRCDUIX733::build()
{
    TWRCDUX737::build();
    addAngleBracketsKey(*this);
}

void TWRCDUP757::build()
{
    TWRCDUX737::build();
    setUsesHTTPGet(true);
    TWRCDUButton *menu = buttonWithTag(QStringLiteral("MENU"));
    TWRCDUButton *directIntercept = buttonWithTag(QStringLiteral("N1 LIMIT"));
    if (!menu || !directIntercept)
        return;
    directIntercept->setButtonTag(QStringLiteral("DIR INTC"));
    directIntercept->setButtonResource(QVariant::fromValue<uint32_t>(0x21001F97));
    // Placing the keys after the new tag lays its two label lines out for the key's size.
    const QRectF menuFrame = menu->frame();
    menu->setFrame(directIntercept->frame());
    directIntercept->setFrame(menuFrame);
}

void TWRCDUXFMC::build()
{
    TWRCDU::build();
    addKeysWithExecLight(*this, pluginSet({"AP", 0x21001F50}, {"PERF", 0x21001F94}));
}

void TWRCDUUFMC::build()
{
    TWRCDU::build();
    addKeysWithExecLight(*this, pluginSet({"ATC", 0x21001F8B}, fmcCommKey));
}

void TWRCDUP777::build()
{
    TWRCDU::build();
    addKeysWithExecLight(*this, pluginSet({"ALTN", 0x21001F8A}, fmcCommKey));
}

void TWRCDUCRJ200::build()
{
    TWRCDU::build();
    TWRCDUFunctionKeys::add(*this, crjSet);
}

void TWRCDUXPLANE::build()
{
    TWRCDU::build();
    TWRCDUFunctionKeys::add(*this, xplaneSet);
}

void TWRCDUA320::build()
{
    TWRCDU::build();
    TWRCDUFunctionKeys::add(*this, airbusSet({"", 0x21001F9C}));
    replaceDeleteByOverfly(*this);
}

void TWRCDUA320Q::build()
{
    TWRCDU::build();
    TWRCDUFunctionKeys::add(*this, airbusSet({"SEC F-PLN", 0x21001F89}));
    replaceDeleteByOverfly(*this);
    addAngleBracketsKey(*this);
}
