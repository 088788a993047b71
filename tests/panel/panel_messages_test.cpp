// The panel acting on the active target's FMC messages: screen rows and cells, annunciator
// texts, lights with their chimes, FMC type changes; and ignoring everyone else.
#include "bus_test_support.h"
#include "panel/TWAPPAudio.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"
#include "panel_cases.h"
#include "sound_support.h"
#include "ui/UILabel.h"

#include <QObject>
#include <QSoundEffect>
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using bus_test::Datagram;
using bus_test::PeerSocket;

constexpr uint32_t leftLine = 0x28081F00;
constexpr uint32_t rightLine = 0x28081F10;
constexpr uint32_t leftUpText = 0x28021FFA;
constexpr uint32_t leftDownText = 0x28021FFB;
constexpr uint32_t rightUpText = 0x28021FFC;
constexpr uint32_t rightDownText = 0x28021FFD;
constexpr uint32_t fmcTypeMid = 0x22011F00;
constexpr uint32_t lightsMid = 0x2B021FFE;
constexpr uint32_t cellMid = 0x2B021FFF;

bool sameAddress(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The controller's side of the panel: it names the active target and records what it is told.
class TargetDelegate : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE bool isActiveTarget(const sockaddr_in *address) const
    {
        return hasActive && sameAddress(*address, active);
    }
    Q_INVOKABLE void fmcTypeHasChanged() { ++typeChanges; }
    Q_INVOKABLE void skyPluginVersionCheck(uint32_t version) { versions.push_back(version); }

    bool hasActive = false;
    sockaddr_in active {};
    int typeChanges = 0;
    std::vector<uint32_t> versions;
};

// Answers isActiveTarget with yes for everyone, but with a signature the panel does not call.
class WrongSignatureDelegate : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE bool isActiveTarget(const QVariant &) const { return true; }
};

// Only names the active target.
class TargetOnlyDelegate : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE bool isActiveTarget(const sockaddr_in *) const { return true; }
};

// A payload buffer of exactly the MID's payload size, so reading past it is caught by the
// address sanitizer; bytes beyond the size are cut, missing ones are zero.
std::unique_ptr<uint8_t[]> exactPayload(uint32_t mid, const std::vector<uint8_t> &bytes)
{
    const std::size_t size = twmp_mid_payload_size(mid);
    auto payload = std::make_unique<uint8_t[]>(size);
    std::copy_n(bytes.begin(), std::min(size, bytes.size()), payload.get());
    return payload;
}

std::vector<uint8_t> textBytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

std::vector<uint8_t> wordBytes(uint32_t word)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &word, 4);
    return bytes;
}

std::vector<uint8_t> cellBytes(uint8_t row, uint8_t col, uint8_t size, char chr, uint32_t colour)
{
    std::vector<uint8_t> bytes {row, col, size, uint8_t(chr)};
    const std::vector<uint8_t> colourBytes = wordBytes(colour);
    bytes.insert(bytes.end(), colourBytes.begin(), colourBytes.end());
    return bytes;
}

std::string rowText(const TWRCDU &panel, uint8_t row)
{
    return panel.screen()->textAtRow(row).value_or(QStringLiteral("<none>")).toStdString();
}

// An X737 panel (it has the EXEC light) whose delegate names the simulator at 127.0.0.1:60001
// the active target. The bus state is reset around each test.
class PanelMessages : public bus_test::BusTest {
protected:
    PanelMessages()
    {
        simulator = bus_test::loopbackAddress(60001);
        delegate.active = simulator;
        delegate.hasActive = true;
        panel->setDelegate(&delegate);
        panel->clearDisplay();
    }

    void receive(uint32_t mid, const std::vector<uint8_t> &bytes = {})
    {
        receiveFrom(simulator, mid, bytes);
    }
    void receiveFrom(const sockaddr_in &from, uint32_t mid, const std::vector<uint8_t> &bytes)
    {
        const auto payload = exactPayload(mid, bytes);
        panel->processMID(mid, payload.get(), &from);
    }

    sockaddr_in simulator {};
    TargetDelegate delegate;
    std::unique_ptr<TWRCDU> panel {TWRCDU::create<TWRCDUX737>(panelFrame)};
};

} // namespace

TEST_F(PanelMessages, LineTextsReplaceTheWholeRowInUpperCase)
{
    const std::string blanks(25, ' ');
    panel->screen()->setFontColour(0x00FF00FF, 3, 24);
    panel->screen()->setFontSize(12, 3, 0);

    receive(leftLine + 3, textBytes("abc"));
    EXPECT_EQ(rowText(*panel, 3), "ABC" + blanks.substr(3));
    receive(rightLine + 3, textBytes("x1y"));
    EXPECT_EQ(rowText(*panel, 3), blanks.substr(3) + "X1Y");
    // The cells keep their colours and sizes.
    EXPECT_EQ(panel->screen()->screen().matrix[3][24].colour, 0x00FF00FFu);
    EXPECT_EQ(panel->screen()->screen().matrix[3][0].fsize, 12);

    receive(leftLine + 15, textBytes("beyond the rows"));
    receive(rightLine + 0, textBytes("r0"));
    EXPECT_EQ(rowText(*panel, 0), blanks.substr(2) + "R0");
    for (const uint8_t row : {uint8_t(1), uint8_t(2), uint8_t(4), uint8_t(13)})
        EXPECT_EQ(rowText(*panel, row), blanks) << int(row);
}

TEST_F(PanelMessages, TextFieldsWithoutANulAreReadToTheirEndAndNoFurther)
{
    // Every byte of the 32-byte line field is text: the left text fills the row from its head,
    // the right text from its tail.
    const std::string field = "abcdefghijklmnopqrstuvwxyz012345";
    receive(leftLine + 1, textBytes(field));
    EXPECT_EQ(rowText(*panel, 1), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    receive(rightLine + 2, textBytes(field));
    EXPECT_EQ(rowText(*panel, 2), "HIJKLMNOPQRSTUVWXYZ012345");

    // Eight bytes without a NUL are one too many for a light: it keeps its text.
    receive(rightUpText, textBytes("ABCDEFGH"));
    EXPECT_STREQ(panel->msgRightUp()->message(), "MSG");
    receive(rightUpText, textBytes("ABCDEFG"));
    EXPECT_STREQ(panel->msgRightUp()->message(), "ABCDEFG");
}

TEST_F(PanelMessages, AnnunciatorTextsGoToTheirLights)
{
    const struct {
        uint32_t mid;
        TWRCDUSMSGView *light;
        const char *text;
    } cases[] = {
        {leftUpText, panel->msgLeftUp(), "EXEC"},
        {leftDownText, panel->msgLeftDown(), "WARN"},
        {rightUpText, panel->msgRightUp(), "CALL"},
        {rightDownText, panel->msgRightDown(), ""},
    };
    for (const auto &c : cases)
        receive(c.mid, textBytes(c.text));
    for (const auto &c : cases) {
        EXPECT_STREQ(c.light->message(), c.text);
        EXPECT_TRUE(c.light->isHidden()) << "a text alone does not light it";
    }
}

TEST_F(PanelMessages, CellMessageSetsSizeColourAndUpperCaseCharacter)
{
    receive(cellMid, cellBytes(1, 5, 0, 'x', 2));
    const twmp_fmc_screen_c_s &cell = panel->screen()->screen().matrix[1][5];
    EXPECT_EQ(cell.chr, 'X');
    EXPECT_EQ(cell.fsize, TWRCDUScreen::normalFontSize);
    EXPECT_EQ(cell.colour, 2u);

    // Bytes outside ASCII keep their value; character 0 is a blank.
    receive(cellMid, cellBytes(13, 24, 20, char(0x8A), 0xFFBE00FF));
    EXPECT_EQ(uint8_t(panel->screen()->characterAt(13, 24)), 0x8A);
    EXPECT_EQ(panel->screen()->screen().matrix[13][24].fsize, 20);
    receive(cellMid, cellBytes(13, 24, 26, 0, 0xFFFFFFFF));
    EXPECT_EQ(panel->screen()->characterAt(13, 24), ' ');

    // Outside the 14 x 25 screen: nothing changes.
    const twmp_fmc_screen_s before = panel->screen()->screen();
    receive(cellMid, cellBytes(14, 0, 30, 'a', 1));
    receive(cellMid, cellBytes(0, 25, 30, 'a', 1));
    receive(cellMid, cellBytes(255, 255, 30, 'a', 1));
    EXPECT_EQ(std::memcmp(&before, &panel->screen()->screen(), sizeof before), 0);
}

TEST_F(PanelMessages, AChangedFmcTypeIsStoredAndReportedOnce)
{
    receive(fmcTypeMid, wordBytes(0x1000001));
    receive(fmcTypeMid, wordBytes(0x1000001));
    EXPECT_EQ(panel->fmcType(), 0x1000001u);
    EXPECT_EQ(delegate.typeChanges, 1);
    receive(fmcTypeMid, wordBytes(0));
    EXPECT_EQ(panel->fmcType(), 0u);
    EXPECT_EQ(delegate.typeChanges, 2);

    // A delegate that does not answer the operation still sees the type stored.
    TargetOnlyDelegate quiet;
    panel->setDelegate(&quiet);
    receive(fmcTypeMid, wordBytes(0x1000020));
    EXPECT_EQ(panel->fmcType(), 0x1000020u);
    EXPECT_EQ(delegate.typeChanges, 2);
}

TEST_F(PanelMessages, AKnownSenderReportsItsPluginVersion)
{
    receive(leftLine, textBytes("before it is known"));
    EXPECT_TRUE(delegate.versions.empty());

    twmp_tgt_call("127.0.0.1", 60001, 0x0B040203);
    receive(leftLine, textBytes("known"));
    receive(lightsMid, wordBytes(0));
    EXPECT_EQ(delegate.versions, (std::vector<uint32_t> {0x040203, 0x040203}));
}

class PanelLights : public PanelMessages {
protected:
    PanelLights()
    {
        waitForSoundsToLoad();
        TWAPPAudio::audioController()->setAudioEnabled(true);
        QObject::connect(TWAPPAudio::audioController(), &TWAPPAudio::chimePlayed, &delegate,
            [this] { ++chimes; });
    }
    ~PanelLights() override
    {
        if (QSoundEffect *player = TWAPPAudio::audioController()->chimePlayer())
            player->stop();
    }

    int chimes = 0;
};

TEST_F(PanelLights, EachChangedBitActsInTurnAndChimesOnlyWhereItShould)
{
    TWRCDUSMSGView *const lights[]
        = {panel->msgLeftUp(), panel->msgLeftDown(), panel->msgRightUp(), panel->msgRightDown()};
    const auto shown = [&] {
        std::string state;
        for (const TWRCDUSMSGView *light : lights)
            state += light->isHidden() ? '-' : '*';
        return state + (panel->execLight() ? "E" : "-");
    };
    // The annunciators start with the texts "DSPY", "FAIL", "MSG" and "OFST".
    const struct {
        const char *step;
        uint32_t word;
        const char *shown;
        int chimes;
    } steps[] = {
        {"only bit 5: stored, nothing to see", 0x20, "-----", 0},
        {"the same word again", 0x20, "-----", 0},
        {"EXEC on chimes", 0x30, "----E", 1},
        {"EXEC off is silent", 0x20, "-----", 1},
        {"upper left and lower right never chime", 0x09, "*--*-", 1},
        {"lower left holding FAIL chimes", 0x0B, "**-*-", 2},
        {"upper right holding MSG chimes", 0x0F, "****-", 3},
        {"all off is silent", 0x00, "-----", 3},
        {"three alerts at once chime three times", 0x16, "-**-E", 6},
    };
    for (const auto &step : steps) {
        receive(lightsMid, wordBytes(step.word));
        EXPECT_EQ(shown(), step.shown) << step.step;
        EXPECT_EQ(chimes, step.chimes) << step.step;
        EXPECT_EQ(panel->annunciatorsState(), step.word) << step.step;
    }
    const UILabel *bar = panel->execButton()->label1();
    EXPECT_EQ(bar->backgroundColor(), TWAPPColour::yellowColour());
}

TEST_F(PanelLights, AnAlertLightChimesOnlyForItsAlertText)
{
    receive(leftDownText, textBytes("FAILED"));
    receive(rightUpText, textBytes("msg"));
    receive(lightsMid, wordBytes(0x06));
    EXPECT_FALSE(panel->msgLeftDown()->isHidden());
    EXPECT_FALSE(panel->msgRightUp()->isHidden());
    EXPECT_EQ(chimes, 0);

    receive(lightsMid, wordBytes(0x00));
    receive(leftDownText, textBytes("FAIL"));
    receive(lightsMid, wordBytes(0x02));
    EXPECT_EQ(chimes, 1);

    // With the sound switched off the decision is the same, but nothing plays.
    TWAPPAudio::audioController()->setAudioEnabled(false);
    receive(lightsMid, wordBytes(0x00));
    receive(lightsMid, wordBytes(0x02));
    TWAPPAudio::audioController()->setAudioEnabled(true);
    EXPECT_EQ(chimes, 1);
    EXPECT_FALSE(panel->msgLeftDown()->isHidden());
}

TEST_F(PanelMessages, OnlyTheActiveTargetsFmcMessagesAct)
{
    const twmp_fmc_screen_s before = panel->screen()->screen();
    const auto nothingChanged = [&] {
        return std::memcmp(&before, &panel->screen()->screen(), sizeof before) == 0
            && panel->fmcType() == 0 && panel->annunciatorsState() == 0 && !panel->execLight()
            && delegate.typeChanges == 0;
    };
    const auto sendAll = [&](const sockaddr_in &from) {
        receiveFrom(from, leftLine + 2, textBytes("other"));
        receiveFrom(from, cellMid, cellBytes(0, 0, 26, 'Q', 1));
        receiveFrom(from, fmcTypeMid, wordBytes(0x1000001));
        receiveFrom(from, lightsMid, wordBytes(0x1F));
    };

    // Another simulator on the same host, and one elsewhere.
    sendAll(bus_test::loopbackAddress(60002));
    sockaddr_in elsewhere = simulator;
    elsewhere.sin_addr.s_addr = htonl(0x7F000002);
    sendAll(elsewhere);
    EXPECT_TRUE(nothingChanged());

    // Messages of other classes from the active target, even with FMC-looking items.
    receive(0x02010101, wordBytes(0x08040100));
    receive(0x01000102);
    receive(0x28081E03, textBytes("not the FMC channel"));
    receive(0x0B021FFE, wordBytes(0x1F));
    EXPECT_TRUE(nothingChanged());

    // No active target, a delegate that does not answer, no delegate at all.
    delegate.hasActive = false;
    sendAll(simulator);
    EXPECT_TRUE(nothingChanged());
    WrongSignatureDelegate wrong;
    panel->setDelegate(&wrong);
    sendAll(simulator);
    EXPECT_TRUE(nothingChanged());
    panel->setDelegate(nullptr);
    sendAll(simulator);
    EXPECT_TRUE(nothingChanged());
    {
        TargetDelegate gone;
        gone.active = simulator;
        gone.hasActive = true;
        panel->setDelegate(&gone);
    }
    sendAll(simulator);
    EXPECT_TRUE(nothingChanged());
}

// The messages cross a real bus socket on loopback from plain UDP sockets standing for two
// simulators, as the controller routes them: bus tick, then the panel.
class PanelOnTheBus : public PanelMessages {
protected:
    PanelOnTheBus()
    {
        busPort = openOnLoopback();
        delegate.active = activeSimulator.address();
        twmp_net_set_mid_handler(
            [](uint32_t mid, const uint8_t *payload, const sockaddr_in *from, void *context) {
                static_cast<TWRCDU *>(context)->processMID(mid, payload, from);
            },
            panel.get());
        twmp_net_route_mids(true);
    }
    ~PanelOnTheBus() override
    {
        twmp_net_route_mids(false);
        twmp_net_set_mid_handler(nullptr, nullptr);
        // The stream lights the MSG light, whose chime starts loading the sounds: a load still
        // running when the program ends is left behind by Qt's sample loader.
        waitForSoundsToLoad();
    }

    uint16_t busPort = 0;
    PeerSocket activeSimulator;
    PeerSocket otherSimulator;
};

TEST_F(PanelOnTheBus, TheActiveSimulatorsStreamFillsThePanelAndAnotherOneIsIgnored)
{
    const auto page = [](const char *title, uint32_t lights) {
        return Datagram(0x0A040100)
            .word(fmcTypeMid, 0x1000001)
            .text(leftLine + 0, title)
            .text(rightLine + 1, "1/2")
            .message(cellMid, cellBytes(5, 0, 0, 'k', 0x00FF00FF))
            .text(rightUpText, "MSG")
            .word(lightsMid, lights)
            .bytes();
    };
    // The other simulator speaks first, then the active one.
    otherSimulator.sendTo(busPort, page("other page", 0x04));
    activeSimulator.sendTo(busPort, page("route 1", 0x10));
    bus_test::waitForLoopbackDelivery();
    twmp_net_tick();

    EXPECT_EQ(rowText(*panel, 0), "ROUTE 1                  ");
    EXPECT_EQ(rowText(*panel, 1), "                      1/2");
    EXPECT_EQ(panel->screen()->characterAt(5, 0), 'K');
    EXPECT_EQ(panel->screen()->screen().matrix[5][0].colour, 0x00FF00FFu);
    EXPECT_EQ(panel->fmcType(), 0x1000001u);
    EXPECT_EQ(delegate.typeChanges, 1);
    EXPECT_TRUE(panel->execLight());
    EXPECT_TRUE(panel->msgRightUp()->isHidden()) << "the other simulator's light stays off";
    EXPECT_EQ(panel->annunciatorsState(), 0x10u);

    // The other simulator's valid messages change nothing, also once the panel has a page.
    otherSimulator.sendTo(
        busPort, Datagram(0x0A040100).text(leftLine + 0, "other").word(lightsMid, 0x00).bytes());
    activeSimulator.sendTo(busPort, Datagram(0x0A040100).text(leftLine + 2, "done").bytes());
    bus_test::waitForLoopbackDelivery();
    twmp_net_tick();
    EXPECT_EQ(rowText(*panel, 2).substr(0, 4), "DONE");
    EXPECT_EQ(rowText(*panel, 0).substr(0, 7), "ROUTE 1");
    EXPECT_TRUE(panel->execLight());
}

#include "panel_messages_test.moc"
