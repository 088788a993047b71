// The CALL page: entering an address and a port, their errors, connecting and cancelling, and
// the call following the called target until it is heard and while it stays heard.
#include "menu_test_support.h"

#include "bus/twmp_net.h"
#include "bus_test_support.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"

#include <arpa/inet.h>

namespace menu_test {
namespace {

// The fixture opens the started panel on the CALL page, and its helpers drive the keys the way a
// user would.
class MenuCall : public MenuTest {
protected:
    MenuCall()
    {
        started();
        press("CALL");
    }

    // CLR empties the scratchpad first so leftover text does not join the entry; left key 1 then
    // takes the scratchpad as the address.
    void enterAddress(const char *text)
    {
        press("CLR");
        type(text);
        pressLeft(1);
    }

    // Same steps as enterAddress, but left key 3 takes the scratchpad as the port.
    void enterPort(const char *text)
    {
        press("CLR");
        type(text);
        pressLeft(3);
    }

    // Errors share row 12 with CONNECT and are drawn in orange at size 23; the first cell stands
    // for the row.
    void expectError(const char *text)
    {
        EXPECT_EQ(row(12).trimmed(), text);
        EXPECT_EQ(cell(12, 0).colour, packed(TWAPPColour::orangeColour()));
        EXPECT_EQ(cell(12, 0).fsize, 23);
    }

    // Runs the panel's periodic update by hand. The tests rely on it to redraw the page and to
    // move the call state on.
    void tick() { panel->showTime(nullptr); }
};

TEST_F(MenuCall, EmptyPageAsksForAnAddress)
{
    EXPECT_EQ(row(0).trimmed(), "CALL FMC ON:");
    EXPECT_EQ(cell(0, 2).colour, packed(TWAPPColour::yellowColour()));
    EXPECT_EQ(row(3).trimmed(), "IP ADDRESS");
    EXPECT_EQ(cell(3, 2).fsize, 20);
    EXPECT_EQ(cell(3, 2).colour, packed(TWAPPColour::lightBlueColour()));
    EXPECT_EQ(row(4).trimmed(), "< ___.___.___.___");
    EXPECT_EQ(row(7).trimmed(), "UDP PORT");
    EXPECT_EQ(row(8).trimmed(), "< 59000");
    // Without an address nothing can be called.
    EXPECT_TRUE(row(12).trimmed().isEmpty());
    // Right key 5 is CONNECT; without an address it leaves the call idle.
    pressRight(5);
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallIdle);
}

TEST_F(MenuCall, ValidEntriesAreShownAndRemembered)
{
    enterAddress("10.0.0.7");
    EXPECT_EQ(row(4).trimmed(), "< 10.0.0.7");
    EXPECT_EQ(row(12).trimmed(), "CONNECT >");
    EXPECT_TRUE(scratchpad().trimmed().isEmpty());
    enterPort("65535");
    EXPECT_EQ(row(8).trimmed(), "< 65535");
    // The classic short forms are addresses too.
    enterAddress("10.258");
    EXPECT_EQ(row(4).trimmed(), "< 10.0.1.2");

    // The address and port survive restart and are compared with inet_addr, so the address is held
    // in network byte order.
    restart();
    EXPECT_EQ(panel->udpCallAddr(), inet_addr("10.0.1.2"));
    EXPECT_EQ(panel->udpCallPort(), 65535u);
    started();
    press("CALL");
    EXPECT_EQ(row(4).trimmed(), "< 10.0.1.2");
    EXPECT_EQ(row(8).trimmed(), "< 65535");
}

TEST_F(MenuCall, InvalidEntriesShowTheirErrorOnceAndChangeNothing)
{
    enterAddress("10.0.0.7");
    enterPort("2426");
    // Address cases give a fifth part, the broadcast address, a part over 255, letters and empty
    // text. Port cases give zero, one above 65535, a number past any integer width, a negative,
    // letters and empty text.
    const struct {
        bool address;
        const char *text;
    } cases[] = {
        {true, "1.2.3.4.5"},
        {true, "255.255.255.255"},
        {true, "10.0.0.300"},
        {true, "ABC"},
        {true, ""},
        {false, "0"},
        {false, "65536"},
        {false, "99999999999999999999"},
        {false, "-1"},
        {false, "PORT"},
        {false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.address) {
            enterAddress(c.text);
            expectError("INVALID IP ADDRESS");
        } else {
            enterPort(c.text);
            expectError("INVALID PORT NUMBER");
        }
        // After each rejected entry, the last valid pair stays both on screen and in the panel.
        EXPECT_EQ(row(4).trimmed(), "< 10.0.0.7");
        EXPECT_EQ(row(8).trimmed(), "< 2426");
        EXPECT_EQ(panel->udpCallAddr(), inet_addr("10.0.0.7"));
        EXPECT_EQ(panel->udpCallPort(), 2426u);
        // No CONNECT while the error shows, and the error goes at the next drawing.
        pressRight(5);
        EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallIdle);
        // Leaving the page and coming back redraws it, which replaces the error with CONNECT.
        press("MENU");
        press("CALL");
        EXPECT_EQ(row(12).trimmed(), "CONNECT >");
    }
    // The rejected entries were never stored, so the restarted panel still has the valid pair.
    restart();
    EXPECT_EQ(panel->udpCallAddr(), inet_addr("10.0.0.7"));
    EXPECT_EQ(panel->udpCallPort(), 2426u);
}

TEST_F(MenuCall, ConnectPinsTheTargetAndCancelRemovesIt)
{
    enterAddress("127.0.0.1");
    enterPort("65535");
    // CONNECT adds exactly one entry of type TWMP_NODE_CALLED with active 0. The later tests treat
    // this as pinned, so the entry does not age out.
    pressRight(5);
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::Calling);
    EXPECT_EQ(row(0).trimmed(), "CALLING FMC...");
    EXPECT_EQ(row(4).trimmed(), "127.0.0.1") << "no marker while calling";
    EXPECT_EQ(row(12).trimmed(), "CANCEL >");
    ASSERT_EQ(twmp_tgt_count(), 1u);
    const twmp_net_tgt_list_s *called = twmp_tgt_find("127.0.0.1", 65535);
    ASSERT_NE(called, nullptr);
    EXPECT_EQ(called->type, TWMP_NODE_CALLED);
    EXPECT_EQ(called->active, 0);

    // While calling, the entry keys are off and CONNECT once more adds nothing.
    type("1");
    // Left key 3 would set the port, but it is ignored while calling, so the typed 1 leaves 65535.
    pressLeft(3);
    EXPECT_EQ(panel->udpCallPort(), 65535u);
    // Calling setCallConnect again directly still leaves one entry.
    panel->setCallConnect();
    EXPECT_EQ(twmp_tgt_count(), 1u);

    // Right key 5 is now CANCEL. It removes the called entry and restores the idle page, and a
    // further cancel on an idle call changes nothing.
    pressRight(5);
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallIdle);
    EXPECT_EQ(twmp_tgt_count(), 0u);
    EXPECT_EQ(row(0).trimmed(), "CALL FMC ON:");
    EXPECT_EQ(row(12).trimmed(), "CONNECT >");
    panel->setCallConnectCancel();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallIdle);
}

TEST_F(MenuCall, ConnectingToAnAnnouncedTargetPinsIt)
{
    // An announced target with its own type and an active time is reused. Connecting pins it by
    // clearing active and keeps its type, instead of adding a called entry.
    addTarget(49001, 0x11040100);
    twmp_tgt_find("127.0.0.1", 49001)->active = TestClock::now;
    enterAddress("127.0.0.1");
    enterPort("49001");
    pressRight(5);
    ASSERT_EQ(twmp_tgt_count(), 1u);
    EXPECT_EQ(twmp_tgt_first()->active, 0);
    EXPECT_EQ(twmp_tgt_first()->type, 0x11040100u);
}

TEST_F(MenuCall, CallFollowsTheTargetUntilItIsHeardAndWhileItIsHeard)
{
    // A real loopback socket plays the simulator: the bus's keep-alive goes to it, and its reply
    // is read by twmp_net_tick.
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    ASSERT_TRUE(twmp_net_is_open());
    const bus_test::PeerSocket simulator;
    enterAddress("127.0.0.1");
    enterPort(QByteArray::number(simulator.port()).constData());
    pressRight(5);

    // Not heard yet: the call goes on.
    TestClock::now += TWRCDUAPPM::callAnswerLimit - 1;
    twmp_net_tick();
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::Calling);
    EXPECT_TRUE(controller.targets.isEmpty());

    // The simulator answers the keep-alive with an announce.
    simulator.sendTo(twmp_net_local_port(),
        bus_test::Datagram(0x08040100).word(TWMP_MID_ANNOUNCE, 0x08040100).bytes());
    const std::uint16_t port = simulator.port();
    // waitUntil polls the bus until the announce is read and heard is set. Only the next panel
    // tick moves the call to established.
    ASSERT_TRUE(waitUntil([port] {
        twmp_net_tick();
        const twmp_net_tgt_list_s *entry = twmp_tgt_find("127.0.0.1", port);
        return entry && entry->heard != 0;
    }));
    tick();
    const QString target = QStringLiteral("127.0.0.1:%1").arg(simulator.port());
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallEstablished);
    // Establishing hands the target to the controller as address:port.
    EXPECT_EQ(controller.targets, QStringList {target});
    EXPECT_EQ(row(0).trimmed(), "CALL ESTABLISHED");
    EXPECT_EQ(row(12).trimmed(), "DISCONNECT >");
    const twmp_net_tgt_list_s *entry = twmp_tgt_first();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->active, entry->heard) << "ages out from now on";

    // Heard 15 s ago still holds; 16 s ends the call.
    TestClock::now = entry->heard + 15;
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallEstablished);
    TestClock::now = entry->heard + 16;
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallIdle);
    EXPECT_EQ(row(0).trimmed(), "CALL FMC ON:");
    EXPECT_EQ(controller.targets.size(), 1);
}

TEST_F(MenuCall, AnUnansweredCallGivesUpAfterTenSecondsAndCanBeTriedAgain)
{
    enterAddress("127.0.0.1");
    enterPort("49001");
    pressRight(5);
    TestClock::now += TWRCDUAPPM::callAnswerLimit - 1;
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::Calling);

    // Reaching callAnswerLimit exactly gives up: the called entry goes, the address stays, and row
    // 12 offers RETRY in orange.
    TestClock::now += 1;
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallIdle);
    EXPECT_EQ(twmp_tgt_count(), 0u) << "the called entry goes";
    EXPECT_EQ(row(0).trimmed(), "CALL FMC ON:");
    EXPECT_EQ(row(4).trimmed(), "< 127.0.0.1") << "the address stays";
    EXPECT_TRUE(row(12).startsWith("NO ANSWER"));
    EXPECT_TRUE(row(12).endsWith("RETRY >"));
    EXPECT_EQ(cell(12, 0).colour, packed(TWAPPColour::orangeColour()));

    // RETRY calls again with a fresh start, so another callAnswerLimit minus one still leaves it
    // calling.
    pressRight(5);
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::Calling);
    EXPECT_NE(twmp_tgt_find("127.0.0.1", 49001), nullptr);
    TestClock::now += TWRCDUAPPM::callAnswerLimit - 1;
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::Calling)
        << "the retry has its own ten seconds";
}

TEST_F(MenuCall, StaleOrVanishedTargetsDoNotKeepACall)
{
    enterAddress("127.0.0.1");
    enterPort("49001");
    pressRight(5);
    twmp_net_tgt_list_s *entry = twmp_tgt_find("127.0.0.1", 49001);
    ASSERT_NE(entry, nullptr);

    // Last heard too long ago: still calling, but no longer pinned.
    entry->heard = TestClock::now - 16;
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::Calling);
    EXPECT_EQ(entry->active, entry->heard);
    EXPECT_TRUE(controller.targets.isEmpty());

    // A current heard time on the same entry establishes the call.
    entry->heard = TestClock::now;
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallEstablished);

    // Gone from the list while established: the call ends, also away from the CALL page.
    press("MENU");
    twmp_tgt_uncall("127.0.0.1", 49001);
    tick();
    EXPECT_EQ(panel->udpCallConnecting(), TWRCDUAPPM::CallIdle);
    EXPECT_EQ(row(2).trimmed(), "< IDENT");
}

} // namespace
} // namespace menu_test
