// The main controller over a real bus socket on loopback, with test sockets as simulators.
#include "bus_test_support.h"
#include "controller_ticks.h"
#include "loopback_http_server.h"

#include "controller/TWRCDUMainViewController.h"
#include "menu/TWRCDUAPPM.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace bus_test;

namespace {

constexpr uint32_t xplaneNode = 0x08040100;

class MainController : public BusTest {
protected:
    MainController()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        LoopbackHttpAnswer page;
        page.body = "<div id=\"R00C03\">P</div>";
        pageServer.answerWith(page);
        controller = std::make_unique<TWRCDUMainViewController>(
            TWRCDUEndpoints {"127.0.0.1", 0, pageServer.port()});
        controller->view();
        busPort = twmp_net_local_port();
    }

    void announce(const PeerSocket &peer, uint32_t node = xplaneNode)
    {
        peer.sendTo(busPort, Datagram(node).word(TWMP_MID_ANNOUNCE, node).bytes());
        ASSERT_TRUE(tickUntil([&] { return twmp_tgt_find_sa(addressOf(peer)) != nullptr; }));
    }

    static const sockaddr_in *addressOf(const PeerSocket &peer)
    {
        static sockaddr_in address;
        address = peer.address();
        return &address;
    }

    static QString targetText(const PeerSocket &peer)
    {
        return QStringLiteral("127.0.0.1:%1").arg(peer.port());
    }

    // Ticks the controller until the condition holds, for at most ten seconds.
    template<class Condition> bool tickUntil(Condition condition)
    {
        return tickControllerUntil(*controller, condition);
    }

    // A datagram from the peer whose first MID is `mid`, skipping keep-alives.
    static std::optional<std::vector<uint8_t>> receiveMid(const PeerSocket &peer, uint32_t mid)
    {
        for (int i = 0; i < 10; ++i) {
            const auto bytes = peer.receive(500);
            if (!bytes)
                return std::nullopt;
            if (bytes->size() >= 28 && wordAt(*bytes, 24) == mid)
                return bytes;
        }
        return std::nullopt;
    }

    void activate(const PeerSocket &peer)
    {
        announce(peer);
        controller->selectTarget(targetText(peer));
        ASSERT_TRUE(tickUntil([&] { return controller->hasActiveTarget(); }));
    }

    void sendFmcType(const PeerSocket &peer, uint32_t fmcType)
    {
        peer.sendTo(busPort, Datagram().word(TWMP_MID_FMC_TYPE, fmcType).bytes());
        ASSERT_TRUE(tickUntil([&] { return controller->fmc()->fmcType() == fmcType; }));
        QCoreApplication::processEvents();
    }

    QTemporaryDir settingsDir;
    LoopbackHttpServer pageServer;
    std::unique_ptr<TWRCDUMainViewController> controller;
    uint16_t busPort = 0;
};

TEST_F(MainController, StartsOnTheMenuAndSendsNothingWithoutTargets)
{
    PeerSocket bystander;
    ASSERT_NE(qobject_cast<TWRCDUAPPM *>(controller->fmc()), nullptr);
    for (int i = 0; i < 3; ++i)
        controller->showTime();
    controller->taskTime();
    EXPECT_FALSE(bystander.receive(200));
}

TEST_F(MainController, RefusesMalformedAndUnknownTargets)
{
    PeerSocket simulator;
    announce(simulator);
    const QString port = QString::number(simulator.port());
    const QString refused[] = {
        QStringLiteral("127.0.0.1"),
        QStringLiteral("127.0.0.1:") + port + QStringLiteral(":1"),
        QStringLiteral("127.0.0.1:0"),
        QStringLiteral("127.0.0.1:65536"),
        QStringLiteral("localhost:") + port,
        QStringLiteral("255.255.255.255:") + port,
        QStringLiteral("127.0.0.2:") + port,
        QStringLiteral("127.0.0.1:") + QString::number(simulator.port() + 1),
        QStringLiteral("127.0.0.\u00B9:") + port,
    };
    for (const QString &text : refused) {
        controller->selectTarget(text);
        controller->showTime();
        EXPECT_FALSE(controller->hasActiveTarget()) << text.toStdString();
    }
}

TEST_F(MainController, SubscribesTheChosenTargetAndUnsubscribesTheOthers)
{
    PeerSocket chosen;
    PeerSocket other;
    announce(other);
    activate(chosen);
    EXPECT_TRUE(receiveMid(chosen, TWMP_MID_SUBSCRIBE));
    EXPECT_TRUE(receiveMid(other, TWMP_MID_UNSUBSCRIBE));
    EXPECT_TRUE(controller->isActiveTarget(addressOf(chosen)));
    EXPECT_FALSE(controller->isActiveTarget(addressOf(other)));
}

TEST_F(MainController, ThePanelFollowsTheFmcTypeCodes)
{
    PeerSocket simulator;
    activate(simulator);

    sendFmcType(simulator, 0x01000001);
    TWRCDU *x737 = controller->fmc();
    EXPECT_STREQ(x737->metaObject()->className(), "TWRCDUX737");
    EXPECT_EQ(x737->leftButtonWithIndex(0)->buttonDelegate(), controller.get());

    sendFmcType(simulator, 0x01000080);
    EXPECT_EQ(controller->fmc(), x737);

    sendFmcType(simulator, 0x01000200);
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUIX733");

    sendFmcType(simulator, 0x01000003);
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDU");
    EXPECT_EQ(controller->fmc()->fmcType(), 0x01000003u);

    simulator.sendTo(busPort, Datagram().word(TWMP_MID_FMC_TYPE, 0).bytes());
    EXPECT_TRUE(tickUntil([&] { return qobject_cast<TWRCDUAPPM *>(controller->fmc()); }));
    EXPECT_FALSE(controller->hasActiveTarget());
}

TEST_F(MainController, OnlyTheActiveTargetWritesTheScreen)
{
    PeerSocket simulator;
    PeerSocket intruder;
    announce(intruder);
    activate(simulator);
    sendFmcType(simulator, 0x01000001);

    intruder.sendTo(busPort, Datagram().text(TWMP_MID_LEFT_LINE + 2, "INTRUDER").bytes());
    simulator.sendTo(busPort, Datagram().text(TWMP_MID_LEFT_LINE + 3, "route").bytes());
    ASSERT_TRUE(tickUntil([&] { return controller->fmc()->screen()->characterAt(3, 0) == 'R'; }));
    EXPECT_EQ(controller->fmc()->screen()->characterAt(2, 0), ' ');
}

TEST_F(MainController, TheHtmlAircraftIsPolledTwiceASecond)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000004);
    ASSERT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUP757");
    // Which of 15 ticks (1.5 s) fetch: the first within half a second, then every fifth.
    QList<int> fetchingTicks;
    for (int tick = 0; tick < 15; ++tick) {
        const qsizetype before = pageServer.requests().size();
        controller->showTime();
        ASSERT_TRUE(loopbackWaitUntil([&] { return !controller->htmlPoll().isFetching(); }));
        if (pageServer.requests().size() > before)
            fetchingTicks.append(tick);
    }
    ASSERT_EQ(fetchingTicks.size(), 3);
    EXPECT_LT(fetchingTicks[0], 5);
    EXPECT_EQ(fetchingTicks[1], fetchingTicks[0] + 5);
    EXPECT_EQ(fetchingTicks[2], fetchingTicks[1] + 5);
    EXPECT_EQ(pageServer.requests().last().target, "/cdu.html");
    EXPECT_EQ(controller->fmc()->screen()->characterAt(0, 3), 'P');
}

TEST_F(MainController, ASilentTargetBringsTheMenuBack)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);

    TestClock::now += TWMP_TARGET_SILENCE_LIMIT;
    controller->showTime();
    EXPECT_TRUE(controller->hasActiveTarget()) << "60 s of silence is still within the limit";
    TestClock::now += 1;
    EXPECT_TRUE(tickUntil([&] { return qobject_cast<TWRCDUAPPM *>(controller->fmc()); }));
    EXPECT_FALSE(controller->hasActiveTarget());
}

TEST_F(MainController, KeysSendOneDatagramWithTheirMidToTheActiveTarget)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);

    const struct {
        TWRCDUButton *key;
        uint32_t mid;
    } presses[] = {
        {controller->fmc()->buttonWithTag(QStringLiteral("A")), 0x21001F60},
        {controller->fmc()->leftButtonWithIndex(0), 0x21001F21},
        {controller->fmc()->rightButtonWithIndex(5), 0x21001F36},
    };
    for (const auto &press : presses) {
        press.key->setSilentButton(true);
        press.key->click();
        QCoreApplication::processEvents();
        const auto bytes = receiveMid(simulator, press.mid);
        ASSERT_TRUE(bytes) << std::hex << press.mid;
        EXPECT_EQ(bytes->size(), 28u);
        EXPECT_EQ(wordAt(*bytes, 20), 1u) << "one message";
    }
}

TEST_F(MainController, KeysSendNothingWithoutATarget)
{
    PeerSocket simulator;
    announce(simulator);
    controller->fmcButtonPressed(QVariant::fromValue(0x21001F60u));
    EXPECT_FALSE(receiveMid(simulator, 0x21001F60));
}

TEST_F(MainController, AKeyBetweenTheAgeingAndTheNextTickSendsNothing)
{
    PeerSocket simulator;
    activate(simulator);
    // The bus drops the silent target at the end of its tick; a key press may come before the
    // controller's next tick notices.
    TestClock::now += TWMP_TARGET_SILENCE_LIMIT + 1;
    twmp_net_tick();
    ASSERT_EQ(twmp_tgt_find_sa(addressOf(simulator)), nullptr);
    controller->fmcButtonPressed(QVariant::fromValue(0x21001F60u));
    EXPECT_FALSE(receiveMid(simulator, 0x21001F60));
}

TEST_F(MainController, TheResetKeyReturnsToTheMenu)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);
    controller->fmc()->resetButton()->setSilentButton(true);
    controller->fmc()->resetButton()->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(qobject_cast<TWRCDUAPPM *>(controller->fmc()), nullptr);
    EXPECT_FALSE(controller->hasActiveTarget());
}

} // namespace

namespace {

TEST_F(BusTest, ABusyPortIsShownOnTheMenuUntilItComesFree)
{
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    auto holder = std::make_unique<PeerSocket>();
    const uint16_t port = holder->port();
    TWRCDUMainViewController controller(TWRCDUEndpoints {"127.0.0.1", port});
    controller.view();

    const QString problem = QStringLiteral("UDP PORT %1 IN USE").arg(port);
    EXPECT_EQ(controller.busProblem(), problem);
    auto *menu = qobject_cast<TWRCDUAPPM *>(controller.fmc());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->busProblem(), problem);

    holder.reset();
    TestClock::now += 1;
    controller.showTime();
    EXPECT_TRUE(twmp_net_is_open());
    EXPECT_TRUE(controller.busProblem().isEmpty());
    EXPECT_TRUE(menu->busProblem().isEmpty());
}

} // namespace
