/*
 * Each aircraft's build() runs the base build first, then lays out that model's function keys from
 * a fixed table of fifteen slots, then retags or moves single keys found by their tag. The order
 * matters: a key looked up by tag exists only once the build before it has made it. Models with an
 * EXEC light pass the result of TWRCDUFunctionKeys::add to setExecButton; the CRJ200, X-Plane and
 * Airbus models drop that result. The plugin and Airbus tables are functions so that one layout
 * serves several models with different keys in one or two slots.
 */
#include "panel/TWRCDUVariants.h"

#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUFunctionKeys.h"
#include "panel/TWRCDUKeyCodes.h"

using TWRCDUFunctionKeys::Key;
using TWRCDUFunctionKeys::KeySet;

namespace {

namespace key = TWRCDUKeyCode;

// Slots in order, counted from 1; slot 15 is EXEC, whose button becomes the panel's lit EXEC key
// through addKeysWithExecLight.
constexpr KeySet boeingSet = {{
    Key {"INIT REF", key::mid(key::initRef)},
    Key {"MENU", key::mid(key::menu)},
    Key {"N1 LIMIT", key::mid(key::n1Limit)},
    Key {"PREV PAGE", key::mid(key::prevPage)},
    Key {"RTE", key::mid(key::route)},
    Key {"LEGS", key::mid(key::legs)},
    Key {"FIX", key::mid(key::fix)},
    Key {"NEXT PAGE", key::mid(key::nextPage)},
    Key {"CLB", key::mid(key::climb)},
    Key {"DEP ARR", key::mid(key::depArr)},
    Key {"CRZ", key::mid(key::cruise)},
    Key {"HOLD", key::mid(key::hold)},
    Key {"DES", key::mid(key::descent)},
    Key {"PROG", key::mid(key::progress)},
    Key {"==== EXEC", key::mid(key::exec)},
}};

// The XFMC, UFMC and P777 keys differ only in slots 11 and 12.
constexpr KeySet pluginSet(Key slot11, Key slot12)
{
    // Slots 11 and 12 are the arguments: XFMC passes AP and PERF, UFMC ATC and FMC COMM, P777 ALTN
    // and FMC COMM.
    return {{
        Key {"INIT REF", key::mid(key::initRef)},
        Key {"FIX", key::mid(key::fix)},
        Key {"MENU", key::mid(key::menu)},
        Key {"PREV PAGE", key::mid(key::prevPage)},
        Key {"RTE", key::mid(key::route)},
        Key {"LEGS", key::mid(key::legs)},
        Key {"NAV RAD", key::mid(key::navRadio)},
        Key {"NEXT PAGE", key::mid(key::nextPage)},
        Key {"DEP ARR", key::mid(key::depArr)},
        Key {"HOLD", key::mid(key::hold)},
        slot11,
        slot12,
        Key {"VNAV", key::mid(key::vnav)},
        Key {"PROG", key::mid(key::progress)},
        Key {"==== EXEC", key::mid(key::exec)},
    }};
}

// Shared by UFMC and P777, both of which put it in slot 12.
constexpr Key fmcCommKey {"FMC COMM", key::mid(key::fmcComm)};

// Added without addKeysWithExecLight, so this EXEC key is not handed to setExecButton.
constexpr KeySet crjSet = {{
    Key {"MSG", key::mid(key::message)},
    Key {"INDEX", key::mid(key::index)},
    Key {"DIR INTC", key::mid(key::directTo)},
    Key {"RADIO", key::mid(key::radio)},
    Key {"FPLN", key::mid(key::flightPlan)},
    Key {"LEGS", key::mid(key::legs)},
    Key {"PERF", key::mid(key::performance)},
    Key {"MFD MENU", key::mid(key::mfdMenu)},
    Key {"DEP ARR", key::mid(key::depArr)},
    Key {"HOLD", key::mid(key::hold)},
    Key {"PREV PAGE", key::mid(key::prevPage)},
    Key {"VNAV", key::mid(key::vnav)},
    Key {"NEXT PAGE", key::mid(key::nextPage)},
    Key {"MCDU MENU", key::mid(key::menu)},
    Key {"EXEC", key::mid(key::exec)},
}};

// Each std::nullopt leaves its slot without a key, so only nine of the fifteen slots get one; PREV
// SEG and NEXT SEG send the page codes and "-D->" sends the exec code.
constexpr KeySet xplaneSet = {{
    Key {"INIT", key::mid(key::initRef)},
    Key {"APT", key::mid(key::airport)},
    std::nullopt,
    Key {"PREV SEG", key::mid(key::prevPage)},
    std::nullopt,
    Key {"VOR", key::mid(key::vor)},
    std::nullopt,
    Key {"NEXT SEG", key::mid(key::nextPage)},
    std::nullopt,
    Key {"NDB", key::mid(key::ndb)},
    std::nullopt,
    Key {"FIX", key::mid(key::waypoint)},
    std::nullopt,
    Key {"LAT LON", key::mid(key::latLon)},
    Key {"-D->", key::mid(key::exec)},
}};

// The two Airbus MCDUs differ only in slot 12.
constexpr KeySet airbusSet(Key slot12)
{
    // The arrow labels are Unicode left, right, up and down arrows; slot 12 is the argument, an
    // unlabelled key on the A320 and SEC F-PLN on the A320Q.
    return {{
        Key {"DIR", key::mid(key::directTo)},
        Key {"F-PLN", key::mid(key::flightPlan)},
        Key {"\u2190", key::mid(key::arrowLeft)},
        Key {"\u2192", key::mid(key::arrowRight)},
        Key {"PROG", key::mid(key::progress)},
        Key {"RAD NAV", key::mid(key::navRadio)},
        Key {"\u2191", key::mid(key::arrowUp)},
        Key {"\u2193", key::mid(key::arrowDown)},
        Key {"PERF", key::mid(key::performance)},
        Key {"FUEL PRED", key::mid(key::fuelPrediction)},
        Key {"INIT", key::mid(key::initRef)},
        slot12,
        Key {"DATA", key::mid(key::data)},
        Key {"AIR PORT", key::mid(key::airbusAirport)},
        Key {"MCDU MENU", key::mid(key::menu)},
    }};
}

// The function keys with slot 15 as the panel's lit EXEC key.
void addKeysWithExecLight(TWRCDU &panel, const KeySet &keys)
{
    // Whatever add returns for the set becomes the panel's EXEC button.
    panel.setExecButton(TWRCDUFunctionKeys::add(panel, keys));
}

// The Airbus overfly key takes the place of DEL.
void replaceDeleteByOverfly(TWRCDU &panel)
{
    // Found by tag, so this works only after a DEL key has been built; without one the panel keeps
    // its keys unchanged.
    TWRCDUButton *key = panel.buttonWithTag(QStringLiteral("DEL"));
    if (!key)
        return;
    // Both change: the tag is the key's name (TWServePanel names keys by tag) and the resource
    // carries the overfly code.
    key->setButtonTag(QStringLiteral("OVFY"));
    key->setButtonResource(QVariant::fromValue<uint32_t>(key::mid(key::overfly)));
}

// A small "<>" key above the EXEC place, left of the reset key.
void addAngleBracketsKey(TWRCDU &panel)
{
    const QPixmap image = panel.miniRectButtonImage();
    // Without the small key image the panel gets no "<>" key at all.
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    // The x puts the key's right edge 75 points left of the panel's right edge.
    TWRCDUButton *key
        = panel.addFMCButton(QStringLiteral("<>"), image, key::mid(key::angleBrackets),
            {panel.frame().width() - 75.0 - size.width(), 371.25, size.width(), size.height()});
    // Then moved so that its lower edge lies 374.25 points above the panel's bottom edge.
    QRectF frame = key->frame();
    // Mirrors the frame vertically within the panel's height and shifts it 3 points down: the new
    // top is the height minus the old top minus the key's height, plus 3.
    frame.moveTo(frame.x(), panel.bounds().height() - frame.y() - frame.height() + 3.0);
    key->setFrame(frame);
}

} // namespace

void TWRCDUX737::build()
{
    // The base panel first, so that the function keys join the keys it has made.
    TWRCDU::build();
    addKeysWithExecLight(*this, boeingSet);
}

void TWRCDUIX733::build()
{
    TWRCDUX737::build();
    // The X737 keys first, then the extra key beside the reset key.
    addAngleBracketsKey(*this);
}

void TWRCDUP757::build()
{
    TWRCDUX737::build();
    setUsesHTTPGet(true);
    TWRCDUButton *menu = buttonWithTag(QStringLiteral("MENU"));
    TWRCDUButton *directIntercept = buttonWithTag(QStringLiteral("N1 LIMIT"));
    // With either key missing the build ends here, the panel keeping its X737 layout while polling
    // stays switched on.
    if (!menu || !directIntercept)
        return;
    // The N1 LIMIT key keeps its place in the key list but now answers to DIR INTC and sends the
    // direct-to code.
    directIntercept->setButtonTag(QStringLiteral("DIR INTC"));
    directIntercept->setButtonResource(QVariant::fromValue<uint32_t>(key::mid(key::directTo)));
    // Placing the keys after the new tag lays its two label lines out for the key's size.
    const QRectF menuFrame = menu->frame();
    // A swap through a copy of MENU's frame, so that each key takes the other's place.
    menu->setFrame(directIntercept->frame());
    directIntercept->setFrame(menuFrame);
}

void TWRCDUXFMC::build()
{
    TWRCDU::build();
    // XFMC fills slots 11 and 12 with AP and PERF.
    addKeysWithExecLight(
        *this, pluginSet({"AP", key::mid(key::autopilot)}, {"PERF", key::mid(key::performance)}));
}

void TWRCDUUFMC::build()
{
    TWRCDU::build();
    // UFMC fills slots 11 and 12 with ATC and FMC COMM.
    addKeysWithExecLight(*this, pluginSet({"ATC", key::mid(key::atc)}, fmcCommKey));
}

void TWRCDUP777::build()
{
    TWRCDU::build();
    // P777 fills slots 11 and 12 with ALTN and FMC COMM.
    addKeysWithExecLight(*this, pluginSet({"ALTN", key::mid(key::alternate)}, fmcCommKey));
}

void TWRCDUCRJ200::build()
{
    TWRCDU::build();
    // The CRJ keys, without an EXEC light.
    TWRCDUFunctionKeys::add(*this, crjSet);
}

void TWRCDUXPLANE::build()
{
    TWRCDU::build();
    // X-Plane's nine keys, without an EXEC light.
    TWRCDUFunctionKeys::add(*this, xplaneSet);
}

void TWRCDUA320::build()
{
    TWRCDU::build();
    // Slot 12 is a key with an empty label that sends the unlabelled-key code.
    TWRCDUFunctionKeys::add(*this, airbusSet({"", key::mid(key::unlabelled)}));
    replaceDeleteByOverfly(*this);
}

void TWRCDUA320Q::build()
{
    TWRCDU::build();
    // The Airbus keys, with SEC F-PLN in slot 12.
    TWRCDUFunctionKeys::add(*this, airbusSet({"SEC F-PLN", key::mid(key::secondaryFlightPlan)}));
    replaceDeleteByOverfly(*this);
    // The "<>" key comes last, after DEL has become OVFY.
    addAngleBracketsKey(*this);
}
