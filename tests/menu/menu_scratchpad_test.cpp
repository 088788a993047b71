// Typing into the scratchpad, the bus problem shown there, and the settings read at start.
#include "menu_test_support.h"

#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUScreen.h"

#include <QSettings>

#include <arpa/inet.h>

namespace menu_test {
namespace {

// Fixture for the scratchpad tests; the panel is started in the constructor, so keys act on the
// menu from the first line of each test.
class MenuScratchpad : public MenuTest {
protected:
    MenuScratchpad() { started(); }

    // Row index used for cell checks on the scratchpad. It must match numberOfScreenRows() - 1,
    // which scratchpad() reads, or the colour checks look at another row than the text checks.
    static constexpr int lastRow = 13;
    // Row width: a full scratchpad leaves the cursor at 25, one past the last column.
    static constexpr int columns = 25;
};

TEST_F(MenuScratchpad, KeypadTypesItsCharacters)
{
    // Twenty characters: ten digits, ".", "-", "/", a blank and six letters. type() sends the
    // blank as SP and "-" as "+/-". The row is padded to 25 with blanks, and the cursor ends at
    // 20.
    type("0123456789.-/ ABCXYZ");
    EXPECT_EQ(scratchpad(), "0123456789.-/ ABCXYZ     ");
    EXPECT_EQ(panel->cursorPosition(), 20);
    // Keys that do not type, and anything that is not a MID, leave it alone.
    press("PREV PAGE");
    press("NEXT PAGE");
    press(panel->execButton());
    // A string, even in hex form, is not taken as a MID, and neither is an empty QVariant; all
    // five calls leave the cursor at 20.
    panel->fmcButtonPressed(QStringLiteral("0x21001F41"));
    panel->fmcButtonPressed(QVariant());
    EXPECT_EQ(panel->cursorPosition(), 20);
    // Only the low byte counts.
    panel->fmcButtonPressed(QVariant::fromValue(0xFFFFFF41u));
    // The upper three bytes are ignored, so one character lands at column 20 and the text before
    // the padding grows to 21.
    EXPECT_EQ(scratchpad().left(21), "0123456789.-/ ABCXYZ1");
}

TEST_F(MenuScratchpad, TypingStopsAtTheLastColumnAndDeleteStopsAtTheFirst)
{
    // Twenty-five letters fill every column; the next two keys find no room and are dropped,
    // leaving the cursor at columns.
    type("ABCDEFGHIJKLMNOPQRSTUVWXY");
    type("Z0");
    EXPECT_EQ(scratchpad(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(panel->cursorPosition(), columns);
    // DEL from a full row blanks column 24 and steps back to it, so the next "Z" lands there.
    press("DEL");
    EXPECT_EQ(scratchpad(), "ABCDEFGHIJKLMNOPQRSTUVWX ");
    type("Z");
    EXPECT_EQ(scratchpad(), "ABCDEFGHIJKLMNOPQRSTUVWXZ");

    press("CLR");
    EXPECT_EQ(panel->cursorPosition(), 0);
    EXPECT_TRUE(scratchpad().trimmed().isEmpty());
    // DEL at the first column blanks it.
    panel->screen()->setCharacter('X', lastRow, 0);
    press("DEL");
    EXPECT_EQ(panel->cursorPosition(), 0);
    EXPECT_EQ(scratchpad().front(), ' ');
}

TEST_F(MenuScratchpad, BusProblemShowsWhileTheScratchpadIsEmpty)
{
    const QString problem = QStringLiteral("UDP PORT 2425 IN USE");
    // The problem counts as shown only when the trimmed scratchpad equals it and its first cell is
    // orange; the colour tells it apart from the same text typed in white.
    const auto showsProblem = [&] {
        return scratchpad().trimmed() == problem
            && cell(lastRow, 0).colour == packed(TWAPPColour::orangeColour());
    };
    panel->setBusProblem(problem);
    EXPECT_TRUE(showsProblem());

    // The problem is no text to delete, and typing replaces it in white.
    press("DEL");
    EXPECT_TRUE(showsProblem());
    type("A");
    EXPECT_EQ(scratchpad().trimmed(), "A");
    EXPECT_EQ(cell(lastRow, 0).colour, packed(Qt::white));
    // Deleting the only typed character empties the scratchpad again, and the problem comes back
    // on its own.
    press("DEL");
    EXPECT_TRUE(showsProblem()) << "empty again";
    type("AB");
    // CLR also leaves the scratchpad empty, so the problem returns just as it does after DEL.
    press("CLR");
    EXPECT_TRUE(showsProblem());

    // A new page keeps it, and the entry keys take it for an empty scratchpad.
    press("CALL");
    EXPECT_TRUE(showsProblem());
    // On the CALL page, left key 1 reads the scratchpad as an entry. The problem text is not taken
    // as an address: row 12 stays blank and the stored address stays 0.
    pressLeft(1);
    EXPECT_TRUE(row(12).trimmed().isEmpty()) << "no error";
    EXPECT_EQ(panel->udpCallAddr(), 0u);

    // While the user types it waits, and gone it leaves a blank scratchpad.
    type("1");
    // A new problem while text is typed changes nothing on screen; the typed "1" stays.
    panel->setBusProblem(QStringLiteral("UDP PORT 2425 IN USE AGAIN"));
    EXPECT_EQ(scratchpad().trimmed(), "1");
    // An empty problem removes it; after CLR the scratchpad is blank rather than showing the old
    // problem.
    panel->setBusProblem({});
    press("CLR");
    EXPECT_TRUE(scratchpad().trimmed().isEmpty());
    panel->setBusProblem(problem);
    EXPECT_TRUE(showsProblem());
    // Removing a shown problem leaves blank cells in white, the typing colour.
    panel->setBusProblem({});
    EXPECT_TRUE(scratchpad().trimmed().isEmpty());
    EXPECT_EQ(cell(lastRow, 0).colour, packed(Qt::white));
}

// Fixture that does not start the panel. Its tests store settings and then restart() so that the
// values are read as at a start of the application.
class MenuSettings : public MenuTest {
protected:
    // Each call writes through a fresh QSettings and syncs it to the INI file in the fixture's
    // temporary folder before the panel is rebuilt.
    void store(const char *key, const QVariant &value)
    {
        QSettings settings;
        settings.setValue(QString::fromLatin1(key), value);
        settings.sync();
    }
};

TEST_F(MenuSettings, NothingStoredGivesTheDefaults)
{
    // With an empty settings folder, the address is 0, the port is the class default and there is
    // no ICAO.
    EXPECT_EQ(panel->udpCallAddr(), 0u);
    EXPECT_EQ(panel->udpCallPort(), TWRCDUAPPM::defaultCallPort);
    EXPECT_TRUE(panel->metarIcao().isEmpty());
}

TEST_F(MenuSettings, StoredValuesAreReadWhenTheyFit)
{
    const struct {
        QVariant address;
        QVariant port;
        QVariant icao;
        uint32_t expectedAddress;
        uint32_t expectedPort;
        const char *expectedIcao;
    } cases[] = {
        {"192.168.1.20", 49002, "EGLL", inet_addr("192.168.1.20"), 49002, "EGLL"},
        {"192.168.1.20  ", "1", "KJFK", inet_addr("192.168.1.20"), 1, "KJFK"},
        {"not an address", 0, "KJF", 0, TWRCDUAPPM::defaultCallPort, ""},
        {"255.255.255.255", 65536, "KJFKX", 0, TWRCDUAPPM::defaultCallPort, ""},
        {"", "many", "", 0, TWRCDUAPPM::defaultCallPort, ""},
        {"1.2.3.4 and more", -5, "", inet_addr("1.2.3.4"), TWRCDUAPPM::defaultCallPort, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toString().toStdString());
        store("TWRCDUCALLADDR", c.address);
        store("TWRCDUCALLPORT", c.port);
        store("TWRCDUMETARICAO", c.icao);
        // No started() follows, so restart() alone must have read the three keys.
        restart();
        EXPECT_EQ(panel->udpCallAddr(), c.expectedAddress);
        EXPECT_EQ(panel->udpCallPort(), c.expectedPort);
        EXPECT_EQ(panel->metarIcao(), QString::fromLatin1(c.expectedIcao));
    }
}

TEST_F(MenuSettings, EntriesAreWrittenThroughAsTextAndNumber)
{
    // This fixture does not start the panel itself, so the test does it before pressing keys.
    started();
    press("CALL");
    type("10.1.2.3");
    pressLeft(1);
    type("4000");
    // Left key 1 on the CALL page took the address and left key 3 the port. Each is in the
    // settings at once, the address as text and the port as an integer.
    pressLeft(3);
    const QSettings settings;
    EXPECT_EQ(settings.value("TWRCDUCALLADDR").toString(), "10.1.2.3");
    EXPECT_EQ(settings.value("TWRCDUCALLPORT").toInt(), 4000);
}

} // namespace
} // namespace menu_test
