// The main controller over a real bus socket on loopback, with test sockets as simulators.
#include "bus_test_support.h"
#include "controller_ticks.h"
#include "loopback_http_server.h"
#include "wait_support.h"

#include "controller/TWRCDUMainViewController.h"
#include "menu/TWRCDUAPPM.h"
#include "menu/TWRCDUMenuSettings.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUPanelDelegate.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"
#include "record/twmp_rec.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>

using namespace bus_test;

namespace {

// The node word used for announces by default. One test announces a different word to stand for
// another kind of simulator.
constexpr uint32_t xplaneNode = 0x08040100;

class MainController : public BusTest {
protected:
    // Settings go to a temporary directory, so the stored last target and the auto-select choice
    // from one test never reach the next. Port 0 lets the bus pick a free port, and view() is
    // called before twmp_net_local_port is read. The page server answers every request with a P at
    // row 0, column 3.
    MainController()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Remote CDU Tests"));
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
        // Returns only once the bus holds a target entry for the peer's address, so later steps
        // never race the announce.
        ASSERT_TRUE(tickUntil([&] { return twmp_tgt_find_sa(addressOf(peer)) != nullptr; }));
    }

    // An announce from a peer the bus may know already, read by one tick.
    void announceAgain(const PeerSocket &peer, uint32_t node = xplaneNode)
    {
        peer.sendTo(busPort, Datagram(node).word(TWMP_MID_ANNOUNCE, node).bytes());
        waitForLoopbackDelivery();
        controller->showTime();
    }

    // The returned pointer refers to one static address that each call overwrites. Compare it
    // before calling again, and never hold two results at once.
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

    // The processEvents after the tick lets any work queued by the type change run before the test
    // looks at the panel.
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
    // The bystander never announces, so the bus has no target, and showTime and taskTime must send
    // it nothing.
    PeerSocket bystander;
    ASSERT_NE(qobject_cast<TWRCDUAPPM *>(controller->fmc()), nullptr);
    for (int i = 0; i < 3; ++i)
        controller->showTime();
    controller->taskTime();
    EXPECT_FALSE(bystander.receive(200));
}

// Panels reach the controller by operation name and signature, so a renamed or retyped
// operation would be skipped without a word.
TEST_F(MainController, AnswersEveryOperationThePanelsCall)
{
    // isAnsweredBy checks each operation's name and signature against the controller. One EXPECT
    // per operation names the operation that failed.
    const QList<const TWDelegateOperation *> operations = TWRCDUPanelDelegate::all();
    ASSERT_FALSE(operations.isEmpty());
    for (const TWDelegateOperation *operation : operations)
        EXPECT_TRUE(operation->isAnsweredBy(controller.get())) << operation->name().constData();
}

TEST_F(MainController, RefusesMalformedAndUnknownTargets)
{
    PeerSocket simulator;
    announce(simulator);
    const QString port = QString::number(simulator.port());
    // Cases: a missing port, an extra field, port 0, a port past 65535, a host name, broadcast,
    // another loopback address, the wrong port, and a superscript digit in the address. Each must
    // leave no active target.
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
    // Choosing one target sends it a subscribe and sends every other known target an unsubscribe.
    EXPECT_TRUE(receiveMid(other, TWMP_MID_UNSUBSCRIBE));
    EXPECT_TRUE(controller->isActiveTarget(addressOf(chosen)));
    EXPECT_FALSE(controller->isActiveTarget(addressOf(other)));
}

TEST_F(MainController, ThePanelFollowsTheFmcTypeCodes)
{
    PeerSocket simulator;
    activate(simulator);

    // The panel class for each code comes from the test's expectations. The delegate check shows
    // that a rebuilt panel's keys report to the controller again.
    sendFmcType(simulator, 0x01000001);
    TWRCDU *x737 = controller->fmc();
    EXPECT_STREQ(x737->metaObject()->className(), "TWRCDUX737");
    EXPECT_EQ(x737->leftButtonWithIndex(0)->buttonDelegate(), controller.get());

    sendFmcType(simulator, 0x01000080);
    // This code maps to the same panel class, so the existing panel object is kept instead of
    // being rebuilt.
    EXPECT_EQ(controller->fmc(), x737);

    sendFmcType(simulator, 0x01000200);
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUIX733");

    sendFmcType(simulator, 0x01000003);
    // A code with no panel of its own gets the base TWRCDU, which still reports the code it was
    // given.
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDU");
    EXPECT_EQ(controller->fmc()->fmcType(), 0x01000003u);

    // A zero FMC type brings back the menu and drops the active target.
    simulator.sendTo(busPort, Datagram().word(TWMP_MID_FMC_TYPE, 0).bytes());
    EXPECT_TRUE(tickUntil([&] { return qobject_cast<TWRCDUAPPM *>(controller->fmc()); }));
    EXPECT_FALSE(controller->hasActiveTarget());
}

// Counts the panels put on the root view and those alive on it.
class PanelCounter : public QObject {
public:
    explicit PanelCounter(UIView *root)
        : m_root(root)
    {
        root->installEventFilter(this);
    }
    int made = 0;
    qsizetype alive() const
    {
        return m_root->findChildren<TWRCDU *>(Qt::FindDirectChildrenOnly).size();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded
            && qobject_cast<TWRCDU *>(static_cast<QChildEvent *>(event)->child()))
            ++made;
        return false;
    }

private:
    UIView *m_root;
};

TEST_F(MainController, ABurstOfTypeChangesBuildsOnePanelPerPass)
{
    constexpr uint32_t x737 = 0x01000001;
    constexpr uint32_t a320 = 0x01000002;
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, x737);
    PanelCounter panels(controller->view());

    // Five full datagrams of alternating types, then one that ends on the X737.
    for (int datagram = 0; datagram < 5; ++datagram) {
        Datagram burst;
        for (int message = 0; message < 181; ++message)
            burst.word(TWMP_MID_FMC_TYPE, message % 2 == 0 ? a320 : x737);
        ASSERT_EQ(burst.bytes().size(), TWMP_PKT_MAX_SIZE);
        simulator.sendTo(busPort, burst.bytes());
    }
    simulator.sendTo(busPort, Datagram().word(TWMP_MID_FMC_TYPE, x737).bytes());
    waitForLoopbackDelivery();

    // One tick reads the whole burst. The first change (A320) builds its panel at once, later
    // changes are deferred to the next event-loop pass, and the replaced X737 panel is already
    // gone.
    controller->showTime();
    EXPECT_EQ(panels.made, 1) << "the first change acts at once, the rest wait for the pass";
    EXPECT_EQ(panels.alive(), 1) << "a replaced panel goes as soon as its call returns";
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUA320");

    // That pass builds one panel for the last type seen, X737, and does not replay the
    // alternations.
    QCoreApplication::processEvents();
    EXPECT_EQ(panels.made, 2) << "the next pass follows the last type";
    EXPECT_EQ(panels.alive(), 1);
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUX737");
    EXPECT_EQ(controller->fmc()->fmcType(), x737);
    EXPECT_EQ(controller->fmc()->leftButtonWithIndex(0)->buttonDelegate(), controller.get());

    // Once the event loop has come round without a change, a single change still brings the
    // page that follows it onto the new panel.
    QCoreApplication::processEvents();
    simulator.sendTo(busPort,
        Datagram().word(TWMP_MID_FMC_TYPE, a320).text(TWMP_MID_LEFT_LINE + 2, "init").bytes());
    ASSERT_TRUE(tickUntil([&] { return controller->fmc()->fmcType() == a320; }));
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUA320");
    // The line text arrives in the same datagram as the type change, yet it lands on the new A320
    // panel and not on the one being replaced.
    EXPECT_EQ(controller->fmc()->screen()->characterAt(2, 0), 'I');
    EXPECT_EQ(panels.alive(), 1);
}

TEST_F(MainController, OnlyTheActiveTargetWritesTheScreen)
{
    PeerSocket simulator;
    PeerSocket intruder;
    announce(intruder);
    activate(simulator);
    sendFmcType(simulator, 0x01000001);

    // The intruder's line is sent before the target's. Once the target's R appears, row 2 must
    // still be blank.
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
        // Each tick waits for its fetch to end, so a request is credited to the tick that started
        // it.
        ASSERT_TRUE(waitUntil([&] { return !controller->htmlPoll().isFetching(); }));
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

    // Exactly TWMP_TARGET_SILENCE_LIMIT of silence keeps the target. One more clock unit drops it
    // and brings back the menu.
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

    // The expected MID for each key comes from the test itself: a letter key and one left and one
    // right line key.
    const struct {
        TWRCDUButton *key;
        uint32_t mid;
    } presses[] = {
        {controller->fmc()->buttonWithTag(QStringLiteral("A")), 0x21001F60},
        {controller->fmc()->leftButtonWithIndex(0), 0x21001F21},
        {controller->fmc()->rightButtonWithIndex(5), 0x21001F36},
    };
    for (const auto &press : presses) {
        // setSilentButton(true) lets click() fire without any click feedback.
        press.key->setSilentButton(true);
        press.key->click();
        QCoreApplication::processEvents();
        const auto bytes = receiveMid(simulator, press.mid);
        ASSERT_TRUE(bytes) << std::hex << press.mid;
        EXPECT_EQ(bytes->size(), 28u);
        // The word at byte 20 is the message count, and the 28-byte size leaves room for the one
        // MID at byte 24.
        EXPECT_EQ(wordAt(*bytes, 20), 1u) << "one message";
    }
}

TEST_F(MainController, KeysSendNothingWithoutATarget)
{
    PeerSocket simulator;
    announce(simulator);
    // The controller is called directly, with the simulator known to the bus but never chosen.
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
    // Only the bus is ticked, not the controller. The controller still believes in its target, yet
    // the key must be dropped.
    twmp_net_tick();
    ASSERT_EQ(twmp_tgt_find_sa(addressOf(simulator)), nullptr);
    controller->fmcButtonPressed(QVariant::fromValue(0x21001F60u));
    EXPECT_FALSE(receiveMid(simulator, 0x21001F60));
}

TEST_F(MainController, ReadsADatagramInTheEventLoopPassAfterItArrives)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);
    // readsOnReadiness must be true, or the loop below could only pass by luck of the tick timing.
    ASSERT_TRUE(controller->readsOnReadiness());
    // No tick is called: were datagrams read only by the 0.1 s tick, most passes would miss.
    for (char letter = 'A'; letter <= 'T'; ++letter) {
        simulator.sendTo(
            busPort, Datagram().text(TWMP_MID_LEFT_LINE + 3, std::string(1, letter)).bytes());
        waitForLoopbackDelivery();
        QCoreApplication::processEvents();
        // Each letter is on the screen after a single processEvents following its delivery.
        EXPECT_EQ(controller->fmc()->screen()->characterAt(3, 0), letter);
    }
    // Two link lines: the target as host:port, then a line that must not start with "0.0/S" once
    // datagrams have been flowing.
    const QStringList link = controller->linkLines();
    ASSERT_EQ(link.size(), 2);
    EXPECT_EQ(link[0], targetText(simulator));
    EXPECT_FALSE(link[1].startsWith(QStringLiteral("0.0/S"))) << link[1].toStdString();
}

TEST_F(MainController, AFloodOfJunkIsReadInBoundedBitesWhileTheEventLoopTurns)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);
    constexpr int junkCount = 100;
    constexpr int bite = 10;
    // Caps the datagrams read per bite at ten, so the 100 junk datagrams and the final line need
    // about ten bites.
    twmp_net_set_tick_limit(bite);
    PeerSocket flooder;
    for (int i = 0; i < junkCount; ++i)
        flooder.sendTo(busPort, std::vector<uint8_t>(32, 0xEE));
    simulator.sendTo(busPort, Datagram().text(TWMP_MID_LEFT_LINE + 3, "after").bytes());
    waitForLoopbackDelivery();

    int timerRuns = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++timerRuns; });
    // A zero-interval timer counts turns of the event loop. It shows that other events run between
    // bites.
    other.start(0);
    int passes = 0;
    while (controller->fmc()->screen()->characterAt(3, 0) != 'A' && passes < 10 * junkCount) {
        QCoreApplication::processEvents();
        ++passes;
    }
    EXPECT_EQ(controller->fmc()->screen()->characterAt(3, 0), 'A');
    // The controller's own tick may take a bite or two besides.
    EXPECT_GE(passes, junkCount / bite - 2);
    // The timer firing on nearly every pass proves that a bite never holds the loop for the whole
    // flood.
    EXPECT_GE(timerRuns, passes - 1) << "other events ran between the bites";
}

TEST_F(MainController, NoLinkMarksASilentTargetAndClearsWhenItAnnouncesAgain)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);
    const std::int64_t heard = TestClock::now;
    const struct {
        std::int64_t silence;
        bool marked;
    } silences[] = {{0, false}, {3, false}, {4, true}, {2, false}, {30, true}, {60, true}};
    for (const auto &silence : silences) {
        TestClock::now = heard + silence.silence;
        controller->showTime();
        EXPECT_EQ(controller->fmc()->linkLost(), silence.marked) << silence.silence << " s";
        EXPECT_EQ(controller->linkLost(), silence.marked) << silence.silence << " s";
    }
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUX737")
        << "the page stays under the mark";

    // A false alarm must never eat a key.
    TWRCDUButton *key = controller->fmc()->buttonWithTag(QStringLiteral("A"));
    key->setSilentButton(true);
    key->click();
    QCoreApplication::processEvents();
    // A key pressed while the link is marked is still sent to the target.
    EXPECT_TRUE(receiveMid(simulator, 0x21001F60));

    announce(simulator);
    EXPECT_TRUE(tickUntil([&] { return !controller->fmc()->linkLost(); }));

    // Ageing to the menu after a minute stays as it was.
    TestClock::now += TWMP_TARGET_SILENCE_LIMIT + 1;
    // Once silence passes the bus limit, the menu comes back as before, and the menu itself
    // carries no link mark.
    EXPECT_TRUE(tickUntil([&] { return qobject_cast<TWRCDUAPPM *>(controller->fmc()); }));
    EXPECT_FALSE(controller->fmc()->linkLost());
}

TEST_F(MainController, TheHtmlAircraftLosesItsLinkWithoutPagesForMoreThanThreeSeconds)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000004);
    // Announces keep coming; only the pages fail.
    const auto secondsLater = [&](std::int64_t seconds) {
        TestClock::now += seconds;
        announce(simulator);
        const qsizetype asked = pageServer.requests().size();
        tickUntil([&] {
            return pageServer.requests().size() > asked && !controller->htmlPoll().isFetching();
        });
        QCoreApplication::processEvents(); // the queued end of the fetch
        controller->showTime();
        return controller->fmc()->linkLost();
    };
    EXPECT_FALSE(secondsLater(0));
    LoopbackHttpAnswer failing;
    failing.status = 500;
    pageServer.answerWith(failing);
    // Three seconds of failing pages do not mark the link. One more second (four in all) does.
    EXPECT_FALSE(secondsLater(3));
    EXPECT_TRUE(secondsLater(1));
    LoopbackHttpAnswer page;
    page.body = "<div id=\"R00C03\">Q</div>";
    pageServer.answerWith(page);
    // The first good page clears the mark at once and its Q appears on the screen.
    EXPECT_FALSE(secondsLater(0));
    EXPECT_EQ(controller->fmc()->screen()->characterAt(0, 3), 'Q');
}

TEST_F(MainController, AKeyOnTheHtmlAircraftFetchesThePageAtOnceAndOnceMoreShortlyAfter)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000004);
    ASSERT_TRUE(waitUntil([&] { return !controller->htmlPoll().isFetching(); }));

    const qsizetype before = pageServer.requests().size();
    // A key starts a fetch at once and asks again shortly after, so two requests arrive within two
    // seconds.
    controller->fmcButtonPressed(QVariant::fromValue(0x21001F60u));
    EXPECT_TRUE(controller->htmlPoll().isFetching()) << "no wait for the next poll";
    EXPECT_TRUE(pageServer.waitForRequests(before + 2, 2000));

    // A key while a fetch is in flight gets its fetch once that one has ended: never two at once.
    LoopbackHttpAnswer slow;
    slow.body = "<div id=\"R00C03\">S</div>";
    slow.delayMs = 200;
    pageServer.answerWith(slow);
    ASSERT_TRUE(waitUntil([&] { return !controller->htmlPoll().isFetching(); }));
    const qsizetype inFlight = pageServer.requests().size();
    controller->fmcButtonPressed(QVariant::fromValue(0x21001F60u));
    ASSERT_TRUE(controller->htmlPoll().isFetching());
    // A second key while the slow fetch runs starts nothing new. Its fetch follows after the one
    // in flight, giving two requests in all.
    controller->fmcButtonPressed(QVariant::fromValue(0x21001F61u));
    EXPECT_TRUE(pageServer.waitForRequests(inFlight + 2, 3000));
}

TEST_F(MainController, TheResetKeyReturnsToTheMenu)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);
    controller->fmc()->resetButton()->setSilentButton(true);
    controller->fmc()->resetButton()->click();
    QCoreApplication::processEvents();
    // Two passes of the event loop are needed here, unlike the single pass after other clicks.
    QCoreApplication::processEvents();
    EXPECT_NE(qobject_cast<TWRCDUAPPM *>(controller->fmc()), nullptr);
    EXPECT_FALSE(controller->hasActiveTarget());

    // The user asked for the list: the target is not chosen again behind their back.
    announceAgain(simulator);
    for (int tick = 0; tick < 5; ++tick)
        controller->showTime();
    EXPECT_FALSE(controller->hasActiveTarget());
}

// The subscriptions the peer received, after the datagrams on their way have arrived.
int subscriptionsReceived(const PeerSocket &peer)
{
    int subscriptions = 0;
    while (const auto bytes = peer.receive(100))
        subscriptions += bytes->size() >= 28 && wordAt(*bytes, 24) == TWMP_MID_SUBSCRIBE;
    return subscriptions;
}

TEST_F(MainController, ASimulatorRestartedOnTheSamePortIsSubscribedWhenItAnnounces)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);
    ASSERT_EQ(subscriptionsReceived(simulator), 1);

    // While it streams, its announces ask for nothing.
    TestClock::now += TWRCDUMainViewController::resubscribeAfter;
    simulator.sendTo(busPort, Datagram().text(TWMP_MID_LEFT_LINE + 3, "ROUTE").bytes());
    announceAgain(simulator);
    EXPECT_EQ(subscriptionsReceived(simulator), 0);

    // Restarted, it streams nothing until asked; its first announce is answered at once, not
    // at the 15-second renewal.
    TestClock::now += TWRCDUMainViewController::resubscribeAfter;
    announceAgain(simulator);
    EXPECT_EQ(subscriptionsReceived(simulator), 1);
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUX737");
}

TEST_F(MainController, ASimulatorBackOnAnotherPortAfterTheMenuCameBackGetsItsPanelBack)
{
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);
    TestClock::now += TWMP_TARGET_SILENCE_LIMIT + 1;
    ASSERT_TRUE(tickUntil([&] { return qobject_cast<TWRCDUAPPM *>(controller->fmc()); }));

    PeerSocket restarted;
    announce(restarted);
    ASSERT_TRUE(tickUntil([&] { return controller->isActiveTarget(addressOf(restarted)); }));
    EXPECT_TRUE(receiveMid(restarted, TWMP_MID_SUBSCRIBE));
    sendFmcType(restarted, 0x01000001);
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUX737");
}

TEST_F(MainController, ASilentTargetIsReplacedOnlyByANewSimulatorOfItsKindOnItsHost)
{
    PeerSocket neighbour; // another X-Plane on the same host, there all along
    announce(neighbour);
    PeerSocket simulator;
    activate(simulator);
    sendFmcType(simulator, 0x01000001);

    // The target has been silent past linkSilenceLimit, while a neighbour on the same host and a
    // simulator announcing another node word both speak up.
    TestClock::now += TWRCDUMainViewController::linkSilenceLimit + 1;
    announceAgain(neighbour);
    PeerSocket fsx;
    announce(fsx, 0x11040100);
    for (int tick = 0; tick < 5; ++tick)
        controller->showTime();
    EXPECT_TRUE(controller->isActiveTarget(addressOf(simulator)))
        << "neither the neighbour nor another kind is its restart";

    PeerSocket restarted;
    // A new peer announcing the same kind from the same host takes the target over. The old one is
    // unsubscribed.
    announce(restarted);
    ASSERT_TRUE(tickUntil([&] { return controller->isActiveTarget(addressOf(restarted)); }));
    EXPECT_TRUE(receiveMid(restarted, TWMP_MID_SUBSCRIBE));
    EXPECT_TRUE(receiveMid(simulator, TWMP_MID_UNSUBSCRIBE));
    EXPECT_STREQ(controller->fmc()->metaObject()->className(), "TWRCDUX737")
        << "the panel stays until the restarted simulator names its FMC";
}

TEST_F(MainController, TheLastChosenTargetIsChosenAgainAtStartUnlessTurnedOff)
{
    {
        PeerSocket chosen;
        activate(chosen);
    }
    const std::optional<TWRCDUMenuSettings::LastTarget> stored = TWRCDUMenuSettings::lastTarget();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->kind, 0x08u);
    EXPECT_EQ(stored->address, htonl(INADDR_LOOPBACK));

    for (const bool autoSelect : {true, false}) {
        SCOPED_TRACE(autoSelect ? "on" : "off");
        // A new run: nothing known on the bus, the simulator on a port of its own.
        controller.reset();
        twmp_net_shutdown();
        TWRCDUMenuSettings::storeAutoSelect(autoSelect);
        controller = std::make_unique<TWRCDUMainViewController>(
            TWRCDUEndpoints {"127.0.0.1", 0, pageServer.port()});
        controller->view();
        busPort = twmp_net_local_port();
        PeerSocket simulator;
        announce(simulator);
        if (autoSelect) {
            EXPECT_TRUE(
                tickUntil([&] { return controller->isActiveTarget(addressOf(simulator)); }));
        } else {
            for (int tick = 0; tick < 5; ++tick)
                controller->showTime();
            EXPECT_FALSE(controller->hasActiveTarget());
        }
    }
}

TEST_F(MainController, RecordsEveryDatagramOfTheActiveTargetAndNothingElse)
{
    QTemporaryDir recordingDir;
    const QString path = recordingDir.filePath("session.rcdurec");
    // Recording starts before any announce, so the file shows what was kept from the whole
    // session.
    controller->recordStream(path);
    PeerSocket simulator;
    PeerSocket other;
    announce(other);
    activate(simulator);

    const std::vector<uint8_t> type = Datagram().word(TWMP_MID_FMC_TYPE, 0x01000001).bytes();
    const std::vector<uint8_t> line = Datagram().text(TWMP_MID_LEFT_LINE + 3, "ROUTE").bytes();
    simulator.sendTo(busPort, type);
    other.sendTo(busPort, Datagram().text(TWMP_MID_LEFT_LINE + 2, "OTHER").bytes());
    simulator.sendTo(busPort, line);
    ASSERT_TRUE(tickUntil([&] { return controller->fmc()->screen()->characterAt(3, 0) == 'R'; }));

    std::ifstream file(path.toStdString(), std::ios::binary);
    twmp_rec_reader reader(file);
    std::vector<std::vector<uint8_t>> datagrams;
    twmp_rec_record record;
    uint64_t lastTime = 0;
    // Record times must never go backwards. Only the target's type and line datagrams are
    // recorded: not the announces, and nothing from the other peer.
    while (reader.next(record) == twmp_rec_reader::result::record) {
        EXPECT_GE(record.time_us, lastTime);
        lastTime = record.time_us;
        datagrams.push_back(record.datagram);
    }
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(datagrams, (std::vector<std::vector<uint8_t>> {type, line}));
}

TEST(LinkStats, CountsBurstsOfMessagesAsFramesWithinTheWindow)
{
    TWRCDULinkStats stats;
    EXPECT_EQ(stats.ageMs(0), -1);
    // Ten frames a second, each a burst of four datagrams' messages a millisecond apart.
    for (qint64 frame = 0; frame < 60; ++frame)
        for (qint64 message = 0; message < 4; ++message)
            stats.noteMessage(frame * 100 + message);
    // Frames fall at 0, 100, …, 5900 ms. At 5903 the five-second window holds the 50 frames from
    // 1000 on, so 50 / 5 = 10. Each frame's four messages within a millisecond count once.
    EXPECT_DOUBLE_EQ(stats.frameRate(5903), 10.0);
    EXPECT_EQ(stats.ageMs(5903), 0);
    // The last message is at 5903, so the age at 7003 is 1100 ms.
    EXPECT_EQ(stats.ageMs(7003), 1100);
    // At 7003 only frames after 2003 remain, 2100 to 5900, which is 39 frames: 39 / 5 = 7.8.
    EXPECT_DOUBLE_EQ(stats.frameRate(7003), 7.8) << "frames older than five seconds drop out";
    EXPECT_DOUBLE_EQ(stats.frameRate(20000), 0.0);
}

} // namespace

namespace {

TEST_F(BusTest, ABusyPortIsShownOnTheMenuUntilItComesFree)
{
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    // The PeerSocket holds the port, so the controller cannot open its bus there.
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
    // Once the port is free, one tick after the clock moves reopens the bus and clears the problem
    // on both the controller and the menu.
    TestClock::now += 1;
    controller.showTime();
    EXPECT_TRUE(twmp_net_is_open());
    EXPECT_TRUE(controller.busProblem().isEmpty());
    EXPECT_TRUE(menu->busProblem().isEmpty());
}

} // namespace
