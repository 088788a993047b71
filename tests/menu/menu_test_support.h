// The menu FMC under test: settings in a temporary folder, a clean bus with a frozen clock, a
// recording controller as the panel's delegate, and helpers that press the panel's real keys.
#pragma once

#include "menu/TWRCDUAPPM.h"
#include "panel/twmp_fmc_screen.h"
#include "wait_support.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include <netinet/in.h>

namespace menu_test {

// Stands for the main controller: records the targets it is handed.
class RecordingController : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void selectTarget(const QVariant &target) { targets.append(target.toString()); }
    Q_INVOKABLE bool isActiveTarget(const sockaddr_in *address) const
    {
        return address && address->sin_port == active.sin_port
            && address->sin_addr.s_addr == active.sin_addr.s_addr;
    }

    QStringList targets;
    sockaddr_in active {};
};

// The bus clock, frozen at a value the test sets.
struct TestClock {
    static inline std::int64_t now = 1'000'000;
    static std::int64_t read() { return now; }
};

class MenuTest : public ::testing::Test {
protected:
    MenuTest();
    ~MenuTest() override;

    // A new panel, as at a start of the application; the old one goes first.
    TWRCDUAPPM &restart();
    // The panel past its lamp test.
    TWRCDUAPPM &started();

    // Clicks a key and lets its action run.
    static void press(TWRCDUButton *key);
    void press(const char *tag) { press(panel->buttonWithTag(QString::fromLatin1(tag))); }
    void pressLeft(int index) { press(panel->leftButtonWithIndex(index)); }
    void pressRight(int index) { press(panel->rightButtonWithIndex(index)); }
    // Types with the keypad: digits, letters, ".", "-", "/" and blanks.
    void type(const char *text);

    QString row(int index) const;
    QString scratchpad() const;
    const twmp_fmc_screen_c_s &cell(int row, int col) const;

    // Adds a target by hand, as a call would.
    static void addTarget(std::uint16_t port, std::uint32_t nodeWord = 0x08040100);

    QTemporaryDir settingsFolder;
    RecordingController controller;
    std::unique_ptr<TWRCDUAPPM> panel;
};

// The packed colour that a screen row gets from this colour.
std::uint32_t packed(const QColor &colour);

} // namespace menu_test
