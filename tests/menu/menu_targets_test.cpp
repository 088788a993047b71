// The target list: announced and called targets, paging, labels and handing a target to the
// controller.
#include "menu_test_support.h"

#include "bus/twmp_net.h"
#include "bus_test_support.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"

namespace menu_test {
namespace {

// Fixture for the target list; tick() makes the panel redraw from the bus's current target table.
class MenuTargets : public MenuTest {
protected:
    MenuTargets() { started(); }

    // Calls the panel's showTime step directly, with no timer, which the tests use as one refresh.
    void tick() { panel->showTime(nullptr); }
};

TEST_F(MenuTargets, AnAnnouncedSimulatorReplacesTheWaitingPageAndCanBeChosen)
{
    // Port 0 lets the system pick a free port, read back as busPort, so it differs from the fixed
    // TWMP_PORT.
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    ASSERT_TRUE(twmp_net_is_open());
    const std::uint16_t busPort = twmp_net_local_port();
    EXPECT_NE(busPort, TWMP_PORT);
    ASSERT_EQ(panel->fmcState(), TWRCDUAPPM::Waiting);

    const bus_test::PeerSocket simulator;
    simulator.sendTo(
        busPort, bus_test::Datagram(0x0A040100).word(TWMP_MID_ANNOUNCE, 0x0A040100).bytes());
    // The bus reads datagrams only in twmp_net_tick, so the wait loop ticks until the announced
    // target is in the table.
    ASSERT_TRUE(waitUntil([] {
        twmp_net_tick();
        return twmp_tgt_count() == 1;
    }));
    // The panel learns of the target only on its own tick; then the waiting page gives way to the
    // list.
    tick();
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::TargetList);
    EXPECT_TRUE(row(0).startsWith("  CONNECT TO FMC:"));
    EXPECT_TRUE(row(0).endsWith(" 1/1"));
    EXPECT_EQ(cell(0, 2).colour, packed(TWAPPColour::yellowColour()));
    EXPECT_EQ(row(2).trimmed(), "< X-Plane 127.0.0.1");

    // The key beside the first entry hands the controller the host and the simulator's sending
    // port as "host:port".
    pressLeft(0);
    EXPECT_EQ(
        controller.targets, QStringList {QStringLiteral("127.0.0.1:%1").arg(simulator.port())});

    // Silent for more than a minute: the target goes, and the waiting page comes back.
    TestClock::now += TWMP_TARGET_SILENCE_LIMIT + 1;
    twmp_net_tick();
    ASSERT_EQ(twmp_tgt_count(), 0u);
    tick();
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Waiting);
    EXPECT_EQ(row(0).trimmed(), "WAITING FOR FMC SIMS ...");
    // Back on the waiting page, the left key hands nothing more; the count stays at one.
    pressLeft(0);
    EXPECT_EQ(controller.targets.size(), 1);
}

TEST_F(MenuTargets, SevenTargetsMakeTwoPages)
{
    // Seven targets at six entries a page need two pages, hence "1/2".
    for (std::uint16_t port = 49001; port <= 49007; ++port)
        addTarget(port);
    tick();
    EXPECT_TRUE(row(0).endsWith(" 1/2"));
    for (int entry = 0; entry < 6; ++entry)
        EXPECT_EQ(row(2 + 2 * entry).trimmed(), "< X-Plane 127.0.0.1") << entry;
    // Key 5 is the sixth entry, port 49006.
    pressLeft(5);
    EXPECT_EQ(controller.targets.value(0), "127.0.0.1:49006");

    // PREV PAGE on the first page stays at page 0 rather than wrapping, and NEXT PAGE on the last
    // stays there too.
    press("PREV PAGE");
    EXPECT_EQ(panel->listDisplayPage(), 0);
    press("NEXT PAGE");
    EXPECT_TRUE(row(0).endsWith(" 2/2"));
    EXPECT_EQ(row(2).trimmed(), "< X-Plane 127.0.0.1");
    for (int emptyRow = 4; emptyRow <= 12; emptyRow += 2)
        EXPECT_TRUE(row(emptyRow).trimmed().isEmpty()) << emptyRow;
    press("NEXT PAGE");
    EXPECT_EQ(panel->listDisplayPage(), 1);
    EXPECT_TRUE(row(0).endsWith(" 2/2"));

    // On page 2, key 0 is the seventh target, 49007.
    pressLeft(0);
    pressLeft(1); // beside an empty row: nothing
    EXPECT_EQ(controller.targets, QStringList({"127.0.0.1:49006", "127.0.0.1:49007"}));

    // Down to six targets, the list falls back to the first page, and the keys follow it.
    twmp_tgt_uncall("127.0.0.1", 49001);
    // Six targets fit one page, so the tick resets the page to 0, and key 0 now hands the first
    // remaining target, 49002.
    tick();
    EXPECT_EQ(panel->listDisplayPage(), 0);
    EXPECT_TRUE(row(0).endsWith(" 1/1"));
    controller.targets.clear();
    pressLeft(0);
    EXPECT_EQ(controller.targets, QStringList {"127.0.0.1:49002"});
}

TEST_F(MenuTargets, PagingKeysWorkOnlyOnTheList)
{
    for (std::uint16_t port = 49001; port <= 49007; ++port)
        addTarget(port);
    // Away from the list NEXT PAGE does nothing: the page stays 0 and row 2 keeps the menu's IDENT
    // entry.
    press("MENU");
    press("NEXT PAGE");
    EXPECT_EQ(panel->listDisplayPage(), 0);
    EXPECT_EQ(row(2).trimmed(), "< IDENT");
    // The list comes back where it was left.
    press("SIMS");
    // Sets page 2 on the list, leaves for the menu and returns; after the tick the list shows 2/2.
    press("NEXT PAGE");
    press("MENU");
    press("SIMS");
    tick();
    EXPECT_TRUE(row(0).endsWith(" 2/2"));
}

TEST_F(MenuTargets, LabelsFollowTheSenderKind)
{
    const struct {
        std::uint32_t nodeWord;
        const char *label;
    } cases[] = {
        {0x01040100, "< SIM "},
        {0x08040100, "< X-Plane "},
        {0x0A040100, "< X-Plane "},
        {0x0B040100, "< X-Plane "},
        {0x10040100, "< FS9 "},
        {0x11040100, "< FSX "},
        {0x12040100, "< P3D "},
        {0x30040100, "< ELITE "},
        {0x02040100, "< FLIGHT "},
        {0x82040100, "< FLIGHT "},
    };
    std::uint16_t port = 49100;
    for (const auto &c : cases) {
        // Shutting the bus down empties the target table, so row 2 always shows only the target
        // just added; each case takes a new port.
        twmp_net_shutdown();
        addTarget(++port, c.nodeWord);
        tick();
        EXPECT_EQ(row(2).trimmed(), QString::fromLatin1(c.label) + "127.0.0.1")
            << std::hex << c.nodeWord;
    }
}

TEST_F(MenuTargets, TargetsSharingAHostShowTheirPortsAndTheActiveOneIsMarked)
{
    twmp_tgt_call("10.0.0.5", 2425, 0x08040100);
    addTarget(49001);
    addTarget(49002, 0x11040100);
    controller.active = twmp_tgt_find("127.0.0.1", 49002)->addr;
    press("SIMS");
    tick();
    EXPECT_EQ(row(1).trimmed(), "") << "a host of its own needs no port";
    EXPECT_EQ(row(2).trimmed(), "< X-Plane 10.0.0.5");
    EXPECT_EQ(row(3).trimmed(), "PORT 49001");
    EXPECT_EQ(row(4).trimmed(), "< X-Plane 127.0.0.1");
    EXPECT_TRUE(row(5).startsWith("  PORT 49002 "));
    EXPECT_TRUE(row(5).endsWith("ACTIVE "));
    EXPECT_EQ(row(6).trimmed(), "< FSX 127.0.0.1");
    // The port-and-mark line is drawn in size 20 and light blue.
    EXPECT_EQ(cell(5, 2).fsize, 20);
    EXPECT_EQ(cell(5, 2).colour, packed(TWAPPColour::lightBlueColour()));

    // Alone on its host again, it loses its port but keeps its mark.
    twmp_tgt_uncall("127.0.0.1", 49001);
    // With 49001 gone, the FSX target moves up to row 4, and row 3 above it shows only ACTIVE.
    tick();
    EXPECT_EQ(row(3).trimmed(), "ACTIVE");
    EXPECT_EQ(row(4).trimmed(), "< FSX 127.0.0.1");
    EXPECT_EQ(row(5).trimmed(), "");
}

TEST_F(MenuTargets, AListKeyWithoutAnsweringControllerDoesNothing)
{
    addTarget(49001);
    // A plain QObject has no selectTarget, so the key hands nothing and the panel stays on the
    // list.
    QObject deaf;
    panel->setDelegate(&deaf);
    tick();
    pressLeft(0);
    EXPECT_TRUE(controller.targets.isEmpty());
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::TargetList);
}

} // namespace
} // namespace menu_test
