// The computer keyboard as the CDU's keys: every mapped key on every panel class, sent as a
// datagram on a real socket to a simulator on loopback, as a mouse click on the key would be.
#include "bus_test_support.h"
#include "controller_ticks.h"
#include "loopback_http_server.h"

#include "app/TWRCDUKeyboard.h"
#include "controller/TWRCDUMainViewController.h"
#include "menu/TWRCDUAPPM.h"
#include "panel/TWRCDUScreen.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace bus_test;

namespace {

// xplaneNode is the node id the simulator announces itself with. A key datagram's MID equals
// keyMidBase with the key code in its low byte.
constexpr uint32_t xplaneNode = 0x08040100;
constexpr uint32_t keyMidBase = 0x21001F00;

class Keyboard : public BusTest {
protected:
    // Settings go to a temporary folder before the controller is built. The local bus port is read
    // after view() and is where the simulator sends its datagrams.
    Keyboard()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        controller = std::make_unique<TWRCDUMainViewController>(
            TWRCDUEndpoints {"127.0.0.1", 0, pageServer.port()});
        controller->view();
        busPort = twmp_net_local_port();
        // The keyboard asks for the controller's current panel on every key, because that panel is
        // replaced whenever the FMC type changes.
        keyboard = std::make_unique<TWRCDUKeyboard>(
            &window, [this]() -> TWRCDU * { return controller->fmc(); });
    }

    template<class Condition> bool tickUntil(Condition condition)
    {
        return tickControllerUntil(*controller, condition);
    }

    // Each step waits for the one before it: the announce makes the target known, selecting it
    // makes it active, and the type datagram makes the panel report that type.
    void activate(uint32_t fmcType)
    {
        simulator.sendTo(busPort, Datagram(xplaneNode).word(TWMP_MID_ANNOUNCE, xplaneNode).bytes());
        const sockaddr_in address = simulator.address();
        ASSERT_TRUE(tickUntil([&] { return twmp_tgt_find_sa(&address) != nullptr; }));
        controller->selectTarget(QStringLiteral("127.0.0.1:%1").arg(simulator.port()));
        ASSERT_TRUE(tickUntil([&] { return controller->hasActiveTarget(); }));
        simulator.sendTo(busPort, Datagram().word(TWMP_MID_FMC_TYPE, fmcType).bytes());
        ASSERT_TRUE(tickUntil([&] { return controller->fmc()->fmcType() == fmcType; }));
        QCoreApplication::processEvents();
    }

    // Presses and releases a key on the window, as the window system delivers it.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(&window, &release);
        // The key's action runs on the next pass of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The key MIDs the simulator receives until `expected` have come, and any that follow
    // shortly after.
    std::vector<uint32_t> receivedKeys(std::size_t expected)
    {
        std::vector<uint32_t> keys;
        while (true) {
            // The wait is up to 2000 ms while keys are still missing, then only 150 ms. This
            // catches unexpected extra keys without slowing the normal case. The word at byte 24
            // is the MID, and datagrams other than keys are skipped.
            const auto bytes = simulator.receive(keys.size() < expected ? 2000 : 150);
            if (!bytes)
                return keys;
            const uint32_t mid = wordAt(*bytes, 24);
            if ((mid & 0xFFFFFF00u) == keyMidBase)
                keys.push_back(mid);
        }
    }

    QTemporaryDir settingsDir;
    LoopbackHttpServer pageServer;
    std::unique_ptr<TWRCDUMainViewController> controller;
    uint16_t busPort = 0;
    PeerSocket simulator;
    QWidget window;
    std::unique_ptr<TWRCDUKeyboard> keyboard;
};

// Which panels have the function keys the keyboard reaches, by key code.
const std::set<std::string> pageAndExecPanels = {"TWRCDUX737", "TWRCDUIX733", "TWRCDUP757",
    "TWRCDUXFMC", "TWRCDUUFMC", "TWRCDUP777", "TWRCDUCRJ200", "TWRCDUXPLANE"};
// Keys whose code is missing here reach every panel. For example, Home (0x52) is expected on
// TWRCDUA320 but not on TWRCDUXPLANE, while PageUp (0x54) is the reverse.
const std::map<uint8_t, std::set<std::string>> functionKeyPanels = {
    {0x54, pageAndExecPanels},
    {0x55, pageAndExecPanels},
    {0x5F, pageAndExecPanels},
    {0x52,
        {"TWRCDUX737", "TWRCDUIX733", "TWRCDUP757", "TWRCDUXFMC", "TWRCDUUFMC", "TWRCDUP777",
            "TWRCDUCRJ200", "TWRCDUA320", "TWRCDUA320Q"}},
    // DEL: every panel but the two whose key in its place is OVFY.
    {0x7B,
        {"TWRCDU", "TWRCDUX737", "TWRCDUIX733", "TWRCDUP757", "TWRCDUXFMC", "TWRCDUUFMC",
            "TWRCDUP777", "TWRCDUCRJ200", "TWRCDUXPLANE"}},
};

// The panel class each FMC type must produce. Activation checks the class name before any key is
// typed.
const struct {
    const char *panel;
    uint32_t fmcType;
} panelTypes[] = {
    {"TWRCDU", 0x01000003},
    {"TWRCDUX737", 0x01000001},
    {"TWRCDUIX733", 0x01000200},
    {"TWRCDUP757", 0x01000004},
    {"TWRCDUXFMC", 0x01000020},
    {"TWRCDUUFMC", 0x01000040},
    {"TWRCDUP777", 0x01000008},
    {"TWRCDUCRJ200", 0x01000010},
    {"TWRCDUXPLANE", 0x01000000},
    {"TWRCDUA320", 0x01000002},
    {"TWRCDUA320Q", 0x01000100},
};

TEST_F(Keyboard, EveryMappedKeyOnEveryPanelSendsItsKeyOrNothing)
{
    // The whole map, written out: the key, the MID it presses.
    const struct {
        int key;
        uint32_t mid;
    } map[] = {
        {Qt::Key_A, 0x21001F60},
        {Qt::Key_M, 0x21001F6C},
        {Qt::Key_Z, 0x21001F79},
        {Qt::Key_0, 0x21001F40},
        {Qt::Key_5, 0x21001F45},
        {Qt::Key_9, 0x21001F49},
        {Qt::Key_Period, 0x21001F4A},
        {Qt::Key_Slash, 0x21001F7C},
        {Qt::Key_Space, 0x21001F7A},
        {Qt::Key_Minus, 0x21001F4B},
        {Qt::Key_Plus, 0x21001F4B},
        {Qt::Key_Backspace, 0x21001F7D},
        {Qt::Key_Delete, 0x21001F7B},
        {Qt::Key_Return, 0x21001F5F},
        {Qt::Key_Enter, 0x21001F5F},
        {Qt::Key_F1, 0x21001F21},
        {Qt::Key_F3, 0x21001F23},
        {Qt::Key_F6, 0x21001F26},
        {Qt::Key_F7, 0x21001F31},
        {Qt::Key_F11, 0x21001F35},
        {Qt::Key_F12, 0x21001F36},
        {Qt::Key_PageUp, 0x21001F54},
        {Qt::Key_PageDown, 0x21001F55},
        {Qt::Key_Home, 0x21001F52},
    };
    // The same controller is moved through every panel in turn. For each one, the keys that arrive
    // must match the filtered list exactly and in order.
    for (const auto &panel : panelTypes) {
        activate(panel.fmcType);
        ASSERT_STREQ(controller->fmc()->metaObject()->className(), panel.panel);
        std::vector<uint32_t> expected;
        for (const auto &entry : map) {
            type(entry.key);
            const auto only = functionKeyPanels.find(uint8_t(entry.mid & 0xFF));
            if (only == functionKeyPanels.end() || only->second.count(panel.panel))
                expected.push_back(entry.mid);
        }
        EXPECT_EQ(receivedKeys(expected.size()), expected) << panel.panel;
    }
}

// Every code in each range must have at least one binding: letters 0x60 to 0x79, digits 0x40 to
// 0x49, and line-select keys 0x21 to 0x26 and 0x31 to 0x36.
TEST_F(Keyboard, TheMapCoversEveryLetterDigitAndLineSelectKey)
{
    std::set<uint8_t> codes;
    for (const TWRCDUKeyboard::Binding &binding : TWRCDUKeyboard::bindings())
        codes.insert(binding.keyCode);
    // Letters, digits, left and right line-select keys.
    const std::pair<uint8_t, uint8_t> ranges[]
        = {{0x60, 0x79}, {0x40, 0x49}, {0x21, 0x26}, {0x31, 0x36}};
    for (const auto &[first, last] : ranges) {
        for (int code = first; code <= last; ++code)
            EXPECT_TRUE(codes.count(uint8_t(code))) << std::hex << code;
    }
}

TEST_F(Keyboard, HeldKeysShortcutsAndAKeyboardSwitchedOffSendNothing)
{
    // Auto-repeat, Ctrl, Alt, Meta, and any key typed while the keyboard is switched off all send
    // nothing. Only Shift+Plus (0x4B) and keypad 1 (0x41) arrive, in that order.
    activate(0x01000001);
    type(Qt::Key_A, Qt::NoModifier, /*repeat=*/true);
    type(Qt::Key_A, Qt::ControlModifier);
    type(Qt::Key_Q, Qt::AltModifier);
    type(Qt::Key_F1, Qt::MetaModifier);
    keyboard->setEnabled(false);
    type(Qt::Key_B);
    keyboard->setEnabled(true);
    // Shift is typing: "+" needs it on many layouts.
    type(Qt::Key_Plus, Qt::ShiftModifier);
    type(Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(receivedKeys(2), (std::vector<uint32_t> {0x21001F4B, 0x21001F41}));
}

TEST_F(Keyboard, TypesIntoTheMenuAndHomeOpensItsMenu)
{
    // With no target, the panel is the menu panel, and its scratchpad is the last screen row.
    auto *menu = qobject_cast<TWRCDUAPPM *>(controller->fmc());
    ASSERT_NE(menu, nullptr);
    const auto scratchpad = [menu] {
        return menu->screen()
            ->textAtRow(uint8_t(menu->screen()->numberOfRows() - 1))
            .value_or(QString())
            .trimmed();
    };
    for (const int key : {Qt::Key_K, Qt::Key_J, Qt::Key_F, Qt::Key_K, Qt::Key_X})
        type(key);
    EXPECT_EQ(scratchpad(), QStringLiteral("KJFKX"));
    // Delete removes the last letter, while Backspace clears the whole scratchpad.
    type(Qt::Key_Delete);
    EXPECT_EQ(scratchpad(), QStringLiteral("KJFK"));
    type(Qt::Key_Backspace);
    EXPECT_EQ(scratchpad(), QString());
    type(Qt::Key_Home);
    EXPECT_EQ(menu->fmcState(), TWRCDUAPPM::Menu);
}

} // namespace
