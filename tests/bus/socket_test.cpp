// The bus over real UDP sockets on 127.0.0.1, with a peer socket standing for a simulator.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "bus_test_support.h"

namespace bus_test {
namespace {

// This node word is used in the simulator announces throughout. The bus's own header word,
// 0x82040100, is a different constant.
const std::uint32_t kXPlane = 0x08040100;

class SocketTest : public BusTest {
protected:
    // The bus is opened on loopback as the fixture is built, so every SocketTest starts with a
    // live socket that peers send to on bus_port.
    std::uint16_t bus_port = openOnLoopback();
};

// Checks the 24-byte header the bus writes: a fixed first word, zero bytes from 4 to 15, the total
// length at 16 and the message count at 20. A size mismatch ends only this helper, and the calling
// test goes on.
void expectHeader(const std::vector<std::uint8_t> &bytes, std::uint32_t len, std::uint32_t count)
{
    ASSERT_EQ(bytes.size(), len);
    EXPECT_EQ(wordAt(bytes, 0), 0x82040100u);
    for (std::size_t reserved = 4; reserved < 16; ++reserved)
        EXPECT_EQ(bytes[reserved], 0) << "reserved byte " << reserved;
    EXPECT_EQ(wordAt(bytes, 16), len);
    EXPECT_EQ(wordAt(bytes, 20), count);
}

void drain(const PeerSocket &peer)
{
    // Discards whatever is queued, stopping at the first receive(50) that yields nothing.
    while (peer.receive(50)) { }
}

TEST_F(SocketTest, KeepAliveSubscribeAndUnsubscribeHaveTheirExactBytes)
{
    PeerSocket simulator;
    // Calling the simulator's port makes it a target, so the next tick sends it a keep-alive. That
    // keep-alive is one 32-byte ANNOUNCE whose word is the bus's own header word. Subscribe and
    // unsubscribe carry only a message id, which gives 24 + 4 = 28 bytes.
    twmp_tgt_call("127.0.0.1", simulator.port(), TWMP_NODE_CALLED);

    twmp_net_tick();
    const auto announce = simulator.receive();
    ASSERT_TRUE(announce);
    expectHeader(*announce, 32, 1);
    EXPECT_EQ(wordAt(*announce, 24), TWMP_MID_ANNOUNCE);
    EXPECT_EQ(wordAt(*announce, 28), 0x82040100u);

    twmp_net_subscribe("127.0.0.1", simulator.port());
    const auto subscribe = simulator.receive();
    ASSERT_TRUE(subscribe);
    expectHeader(*subscribe, 28, 1);
    EXPECT_EQ(wordAt(*subscribe, 24), TWMP_MID_SUBSCRIBE);

    twmp_net_unsubscribe("127.0.0.1", simulator.port());
    const auto unsubscribe = simulator.receive();
    ASSERT_TRUE(unsubscribe);
    EXPECT_EQ(wordAt(*unsubscribe, 24), TWMP_MID_UNSUBSCRIBE);

    // Subscribing a port that is not in the table sends nothing.
    twmp_net_subscribe("127.0.0.1", simulator.port() + 1); // not a target
    EXPECT_FALSE(simulator.receive(100));
}

TEST_F(SocketTest, ReceivedDatagramsAreCheckedBeforeTheyCount)
{
    MidRecorder recorder;
    PeerSocket simulator;
    Datagram full(kXPlane);
    // A 24-byte header plus the 8-byte ANNOUNCE message makes 32 bytes, so padding by 1440 gives
    // exactly 1472, and the len field still matches.
    full.word(TWMP_MID_ANNOUNCE, kXPlane).pad(1472 - 32);
    ASSERT_EQ(full.bytes().size(), 1472u);
    simulator.sendTo(bus_port, full.bytes());
    // Waiting before each tick ensures the datagrams are queued in the bus socket when the tick
    // reads.
    waitForLoopbackDelivery();
    twmp_net_tick();
    ASSERT_EQ(twmp_tgt_count(), 1u) << "a full-size datagram whose len matches is kept";
    EXPECT_EQ(twmp_tgt_first()->type, kXPlane);
    EXPECT_EQ(ntohs(twmp_tgt_first()->addr.sin_port), simulator.port());

    // Longer than the read limit: cut by the read, whatever its len says.
    PeerSocket oversized;
    // Both datagrams are 1500 bytes long, one saying so and one claiming 1472. Both are dropped,
    // so the count stays at the one earlier target.
    for (const std::uint32_t len : {1500u, 1472u}) {
        Datagram too_long(kXPlane);
        too_long.word(TWMP_MID_ANNOUNCE, kXPlane).pad(1500 - 32).len(len);
        oversized.sendTo(bus_port, too_long.bytes());
    }
    waitForLoopbackDelivery();
    twmp_net_tick();
    EXPECT_EQ(twmp_tgt_count(), 1u) << "a datagram cut at the read limit is dropped";

    // The short form's node word sits at offset 4: a datagram that ends before it must not see
    // the bytes of the one read before it.
    PeerSocket long_short_form;
    PeerSocket short_form;
    long_short_form.sendTo(bus_port, {1, 0, 0, 0, 0x00, 0x01, 0x04, 0x11});
    short_form.sendTo(bus_port, {1, 0, 0, 0});
    waitForLoopbackDelivery();
    twmp_net_tick();
    // Three means the full-size announcer plus both short forms. The 4-byte short form gets node
    // word 0 and not the word read from the 8-byte one just before it.
    ASSERT_EQ(twmp_tgt_count(), 3u);
    EXPECT_EQ(twmp_tgt_find("127.0.0.1", long_short_form.port())->type, 0x11040100u);
    EXPECT_EQ(twmp_tgt_find("127.0.0.1", short_form.port())->type, 0u);
    // Only the full-size datagram produced an application message; short forms yield none.
    EXPECT_EQ(recorder.mids(), std::vector<std::uint32_t> {TWMP_MID_ANNOUNCE});
}

TEST_F(SocketTest, RejectedDatagramIsDroppedAndReadingGoesOn)
{
    MidRecorder recorder;
    PeerSocket simulator;
    simulator.sendTo(bus_port, Datagram().word(TWMP_MID_FMC_TYPE, 1).bytes());
    // This datagram's len of 99 does not match its real size, so it is refused. The third datagram
    // of the same tick is still delivered, and payload words 1 and 3 arrive in order.
    simulator.sendTo(bus_port, Datagram().word(TWMP_MID_FMC_TYPE, 2).len(99).bytes());
    simulator.sendTo(bus_port, Datagram().word(TWMP_MID_FMC_TYPE, 3).bytes());
    waitForLoopbackDelivery();

    twmp_net_tick();
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(wordAt(recorder.messages[0].payload, 0), 1u);
    EXPECT_EQ(wordAt(recorder.messages[1].payload, 0), 3u);
}

// What a recording of the stream is made of: each kept datagram whole, with its sender, before
// any of its messages reaches the application.
TEST_F(SocketTest, KeptDatagramsReachTheDatagramHandlerWholeBeforeTheirMessages)
{
    // Records each datagram the handler gets, its sender port, and how many messages the recorder
    // held at that moment, so the order of handler and message delivery can be checked.
    struct Seen {
        std::vector<std::vector<std::uint8_t>> datagrams;
        std::vector<std::uint16_t> ports;
        std::size_t messagesBefore = 0;
        MidRecorder messages;
    } seen;
    twmp_net_set_datagram_handler(
        [](const std::uint8_t *bytes, std::uint32_t size, const sockaddr_in *from, void *context) {
            auto *record = static_cast<Seen *>(context);
            record->datagrams.emplace_back(bytes, bytes + size);
            record->ports.push_back(ntohs(from->sin_port));
            // This is taken at handler time, so a value of 0 shows that the handler ran before
            // either of the datagram's two messages reached the application.
            record->messagesBefore = record->messages.messages.size();
        },
        &seen);
    PeerSocket simulator;
    const std::vector<std::uint8_t> kept
        = Datagram().word(TWMP_MID_FMC_TYPE, 1).word(TWMP_MID_LIGHTS, 0x10).pad(4).bytes();
    simulator.sendTo(bus_port, Datagram().word(TWMP_MID_FMC_TYPE, 2).len(99).bytes());
    simulator.sendTo(bus_port, kept);
    waitForLoopbackDelivery();
    twmp_net_tick();
    // The handler holds a pointer to a local object, so it is cleared before any later bus
    // activity could write through it.
    twmp_net_set_datagram_handler(nullptr, nullptr);

    ASSERT_EQ(seen.datagrams.size(), 1u) << "a datagram the check refuses is not handed on";
    EXPECT_EQ(seen.datagrams[0], kept);
    EXPECT_EQ(seen.ports[0], simulator.port());
    EXPECT_EQ(seen.messagesBefore, 0u);
    EXPECT_EQ(seen.messages.messages.size(), 2u);
}

TEST_F(SocketTest, StreamKeepsFlowingUnderAJunkFlood)
{
    MidRecorder recorder;
    PeerSocket simulator;
    PeerSocket junk;
    // The four kinds of junk are an empty datagram, two bytes, a len mismatch, and an oversized
    // datagram that the read cuts.
    const std::vector<std::vector<std::uint8_t>> junk_kinds = {
        {},
        {0x00, 0x01},
        Datagram().word(TWMP_MID_FMC_TYPE, 99).len(1000).bytes(),
        Datagram().word(TWMP_MID_FMC_TYPE, 99).pad(1600).len(1472).bytes(),
    };
    // Each of ten pages is eight junk datagrams followed by one good message, 90 datagrams in all.
    // One tick must deliver the ten good ones in page order.
    const std::uint32_t pages = 10;
    for (std::uint32_t page = 0; page < pages; ++page) {
        // Few enough that the socket's receive buffer holds them all.
        for (int burst = 0; burst < 8; ++burst)
            junk.sendTo(bus_port, junk_kinds[burst % junk_kinds.size()]);
        simulator.sendTo(bus_port, Datagram().word(TWMP_MID_FMC_TYPE, page).bytes());
    }
    waitForLoopbackDelivery();

    twmp_net_tick();
    ASSERT_EQ(recorder.messages.size(), pages) << "one tick reads past all the junk";
    for (std::uint32_t page = 0; page < pages; ++page)
        EXPECT_EQ(wordAt(recorder.messages[page].payload, 0), page);
}

TEST_F(SocketTest, FloodIsReadInBoundedTicksInOrder)
{
    MidRecorder recorder;
    PeerSocket flooder;
    const std::uint32_t sent = 120;
    const auto flood = [&] {
        for (std::uint32_t sequence = 0; sequence < sent; ++sequence)
            flooder.sendTo(bus_port, Datagram().word(TWMP_MID_FMC_TYPE, sequence).bytes());
        waitForLoopbackDelivery();
    };

    flood();
    twmp_net_tick();
    // With no tick limit set, all 120 messages arrive in one tick.
    EXPECT_EQ(recorder.messages.size(), sent) << "below the bound one tick drains everything";

    recorder.messages.clear();
    twmp_net_set_tick_limit(50);
    flood();
    std::vector<std::size_t> per_tick;
    for (int tick = 0; tick < 4; ++tick) {
        const std::size_t before = recorder.messages.size();
        twmp_net_tick();
        per_tick.push_back(recorder.messages.size() - before);
    }
    // With a limit of 50, the same 120 messages take 50, then 50, then the remaining 20, and a
    // fourth tick finds none. The sequence words below stay in send order across ticks.
    EXPECT_EQ(per_tick, (std::vector<std::size_t> {50, 50, 20, 0}));
    for (std::uint32_t sequence = 0; sequence < recorder.messages.size(); ++sequence)
        ASSERT_EQ(wordAt(recorder.messages[sequence].payload, 0), sequence);
}

TEST_F(SocketTest, StreamingSendHonoursTheKindFilter)
{
    PeerSocket xplane;
    PeerSocket fsx;
    // Each peer announces and subscribes in a single datagram, and the streaming count of two
    // shows both marks were taken.
    xplane.sendTo(bus_port,
        Datagram(kXPlane).word(TWMP_MID_ANNOUNCE, kXPlane).message(TWMP_MID_SUBSCRIBE).bytes());
    fsx.sendTo(bus_port,
        Datagram(0x11040100)
            .word(TWMP_MID_ANNOUNCE, 0x11040100)
            .message(TWMP_MID_SUBSCRIBE)
            .bytes());
    waitForLoopbackDelivery();
    twmp_net_tick();
    ASSERT_EQ(twmp_stream_count(), 2u);
    // Clears what the bus sent the peers during that tick, so the receives below see only the
    // streaming sends.
    drain(xplane);
    drain(fsx);

    const PacketPtr pkt = singleMessagePacket(TWMP_MID_KEY + 0x41);
    // A filter of 0x11000000 reaches only the peer whose node word is 0x11040100, and a filter of
    // 0 reaches both.
    twmp_net_send_streaming(pkt.get(), 0x11000000);
    EXPECT_TRUE(fsx.receive());
    EXPECT_FALSE(xplane.receive(100));
    twmp_net_send_streaming(pkt.get(), 0);
    EXPECT_TRUE(fsx.receive());
    EXPECT_TRUE(xplane.receive());
}

TEST_F(SocketTest, SendRefusesByteCountsBeyondThePacketLimit)
{
    PeerSocket simulator;
    twmp_tgt_call("127.0.0.1", simulator.port(), TWMP_NODE_CALLED);
    const PacketPtr pkt = singleMessagePacket(TWMP_MID_KEY + 0x41);
    // A count above TWMP_PKT_BUFFER_SIZE and a count of 0 are both refused without sending and
    // without closing the socket. The packet's own len then sends 28 bytes: the header plus one
    // key message id.
    twmp_net_send(pkt.get(), TWMP_PKT_BUFFER_SIZE + 1, twmp_tgt_first());
    twmp_net_send(pkt.get(), 0, twmp_tgt_first());
    EXPECT_FALSE(simulator.receive(100));
    EXPECT_TRUE(twmp_net_is_open());
    twmp_net_send(pkt.get(), pkt->len, twmp_tgt_first());
    const auto key = simulator.receive();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 28u);
}

// A port that was free a moment ago on 127.0.0.1.
std::uint16_t freeLoopbackPort()
{
    PeerSocket probe;
    return probe.port();
}

// Unlike SocketTest, this fixture opens nothing on construction, so each test chooses when and how
// the bus opens.
class ClosedSocketTest : public BusTest { };

// One reported failure: its kind, the error number, and the port involved.
struct Failure {
    twmp_net_failure what;
    int error_number;
    std::uint32_t port;
};

// Records the failures the bus tells, leaving out joins and a small receive buffer: whether a
// machine takes multicast memberships and how large a buffer it grants depend on the machine.
class FailureRecorder {
public:
    FailureRecorder() { twmp_net_set_failure_handler(&FailureRecorder::record, this); }
    ~FailureRecorder() { twmp_net_set_failure_handler(nullptr, nullptr); }
    std::vector<Failure> failures;
    std::uint32_t receiveBufferShortfalls = 0;

private:
    // Receive-buffer shortfalls are counted separately and join failures are ignored. Every other
    // failure is kept in the order it was told.
    static void record(twmp_net_failure what, int error_number, std::uint32_t port, void *context)
    {
        auto *recorder = static_cast<FailureRecorder *>(context);
        if (what == twmp_net_failure::receive_buffer)
            ++recorder->receiveBufferShortfalls;
        else if (what != twmp_net_failure::join)
            recorder->failures.push_back({what, error_number, port});
    }
};

TEST_F(ClosedSocketTest, TickOpensNothingBeforeOpenOrAfterShutdown)
{
    twmp_net_tick();
    EXPECT_FALSE(twmp_net_is_open());

    openOnLoopback();
    twmp_net_shutdown();
    TestClock::now += 1;
    twmp_net_tick();
    EXPECT_FALSE(twmp_net_is_open());
}

TEST_F(ClosedSocketTest, FailedSendClosesTheSocketWhichReopensOnlyInALaterSecond)
{
    FailureRecorder recorder;
    const std::uint16_t port = freeLoopbackPort();
    twmp_net_open("127.0.0.1", port, TWMP_NODE_RCDU);
    ASSERT_TRUE(twmp_net_is_open());
    PeerSocket simulator;
    twmp_tgt_call("127.0.0.1", simulator.port(), TWMP_NODE_CALLED);

    // A zero-initialised entry outside the table, used only as a send destination.
    twmp_net_tgt_list_s unreachable {};
    unreachable.addr = loopbackAddress(0); // the system refuses to send to port 0
    const PacketPtr pkt = singleMessagePacket(TWMP_MID_KEY + 0x41);
    twmp_net_send(pkt.get(), pkt->len, &unreachable);
    // The failed send closes the socket and reports one send failure naming port 0.
    ASSERT_FALSE(twmp_net_is_open());
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].what, twmp_net_failure::send);
    EXPECT_NE(recorder.failures[0].error_number, 0);
    EXPECT_EQ(recorder.failures[0].port, 0u);

    // In that same second, none of these calls and not even a tick reopens the socket, so the
    // simulator gets nothing.
    twmp_net_subscribe("127.0.0.1", simulator.port());
    twmp_net_unsubscribe("127.0.0.1", simulator.port());
    twmp_net_send(pkt.get(), pkt->len, twmp_tgt_first());
    twmp_net_tick();
    EXPECT_FALSE(twmp_net_is_open()) << "at most one open attempt per second";
    EXPECT_FALSE(simulator.receive(100));

    // Another program holds the port: the keep-alive pass of the next second sends nothing.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in held = loopbackAddress(port);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr *>(&held), sizeof held), 0);
    TestClock::now += 1;
    // Two ticks in the new second still make only one bind attempt, which fails with EADDRINUSE
    // because the holder owns the port.
    twmp_net_tick();
    twmp_net_tick();
    EXPECT_FALSE(twmp_net_is_open());
    EXPECT_FALSE(simulator.receive(100));
    ASSERT_EQ(recorder.failures.size(), 2u) << "one failed bind per attempt, one attempt a second";
    EXPECT_EQ(recorder.failures[1].what, twmp_net_failure::bind);
    EXPECT_EQ(recorder.failures[1].error_number, EADDRINUSE);
    EXPECT_EQ(recorder.failures[1].port, port);
    close(holder);

    // With the port freed, the next second's reopen binds the same port, resumes keep-alives and
    // keeps the called target.
    TestClock::now += 1;
    twmp_net_tick();
    ASSERT_TRUE(twmp_net_is_open());
    EXPECT_EQ(recorder.failures.size(), 2u);
    EXPECT_EQ(twmp_net_local_port(), port);
    EXPECT_TRUE(simulator.receive()) << "the keep-alive goes out again";
    EXPECT_EQ(twmp_tgt_count(), 1u) << "peers survive a reopen";
}

// Reads the kernel's maximum receive-buffer size. The result is 0 when the file cannot be read,
// and the test then skips that bound.
long systemReceiveBufferLimit()
{
    long limit = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
    return limit;
}

TEST_F(ClosedSocketTest, TheReceiveBufferHoldsABurstOrItsShortfallIsTold)
{
    FailureRecorder recorder;
    openOnLoopback();
    const int granted = twmp_net_receive_buffer_size();
    // An ordinary user gets at most the system's limit; a privileged one what it asks.
    const long limit = systemReceiveBufferLimit();
    if (limit > 0) {
        EXPECT_GE(granted, std::min<long>(TWMP_RECEIVE_BUFFER_SIZE, limit))
            << "the system's limit is " << limit;
    }
    // A shortfall must be told exactly once when the granted size is below
    // TWMP_RECEIVE_BUFFER_SIZE, and never otherwise.
    EXPECT_EQ(recorder.receiveBufferShortfalls, granted < TWMP_RECEIVE_BUFFER_SIZE ? 1u : 0u)
        << "granted " << granted;
    EXPECT_EQ(recorder.failures.size(), 0u);
    RecordProperty("granted", granted);

    // The burst check needs the full buffer, so it runs only when that size was granted.
    if (granted < TWMP_RECEIVE_BUFFER_SIZE)
        return;
    // Nearly 1 MB in one burst, which the default buffer of about 200 kB cannot hold, waits
    // whole for the next drain.
    const std::vector<std::uint8_t> datagram
        = Datagram().message(0x20FF1F77, std::vector<std::uint8_t>(1020, 0x55)).bytes();
    const std::size_t burst = 900;
    PeerSocket simulator;
    for (std::size_t i = 0; i < burst; ++i)
        simulator.sendTo(twmp_net_local_port(), datagram);
    MidRecorder delivered;
    // Turns on delivery to the application before the drain, so the MidRecorder counts every
    // message of the burst.
    twmp_net_route_mids(true);
    waitForLoopbackDelivery();
    twmp_net_tick();
    EXPECT_EQ(delivered.messages.size(), burst);
}

// Simulators on loopback, each announced to the bus from its own port.
std::vector<std::unique_ptr<PeerSocket>> announcedPeers(std::uint16_t busPort, std::size_t count)
{
    // Held by pointer so each open socket stays where it is as the vector grows.
    std::vector<std::unique_ptr<PeerSocket>> peers;
    for (std::size_t i = 0; i < count; ++i) {
        peers.push_back(std::make_unique<PeerSocket>());
        peers.back()->sendTo(busPort, Datagram(kXPlane).word(TWMP_MID_ANNOUNCE, kXPlane).bytes());
        // Drained now and then, so no announce is lost however small the receive buffer.
        if (i % 64 == 63 || i + 1 == count) {
            waitForLoopbackDelivery();
            twmp_net_tick();
        }
    }
    return peers;
}

TEST_F(SocketTest, AnnouncesFillTheTargetTableOnlyToItsBound)
{
    FailureRecorder recorder;
    // Sending 44 more announces than TWMP_TARGET_LIMIT fills the table in arrival order, and only
    // the first refused announce is reported.
    const auto peers = announcedPeers(bus_port, TWMP_TARGET_LIMIT + 44);
    ASSERT_EQ(twmp_tgt_count(), TWMP_TARGET_LIMIT);
    const twmp_net_tgt_list_s *entry = twmp_tgt_first();
    for (std::size_t i = 0; i < TWMP_TARGET_LIMIT; ++i, entry = entry->next)
        ASSERT_EQ(ntohs(entry->addr.sin_port), peers[i]->port()) << "the first come stay, in order";
    EXPECT_EQ(entry, nullptr);
    ASSERT_EQ(recorder.failures.size(), 1u) << "told once, not per dropped announce";
    EXPECT_EQ(recorder.failures[0].what, twmp_net_failure::target_table_full);
    EXPECT_EQ(recorder.failures[0].port, peers[TWMP_TARGET_LIMIT]->port());

    // Known targets still refresh; a call by hand still gets in.
    TestClock::now += 40;
    // The announce's own word is 0, yet the stored type becomes 0x11040100, the word given to the
    // Datagram constructor.
    peers[0]->sendTo(bus_port, Datagram(0x11040100).word(TWMP_MID_ANNOUNCE, 0).bytes());
    PeerSocket called;
    twmp_tgt_call("127.0.0.1", called.port(), TWMP_NODE_CALLED);
    waitForLoopbackDelivery();
    twmp_net_tick();
    EXPECT_EQ(twmp_tgt_first()->type, 0x11040100u);
    EXPECT_EQ(twmp_tgt_first()->active, TestClock::now);
    // The hand call gets in past the announce bound, so the count becomes TWMP_TARGET_LIMIT + 1.
    EXPECT_EQ(twmp_tgt_count(), TWMP_TARGET_LIMIT + 1);

    // The silent ones age out in one pass, which makes room, and a new overflow is told again.
    TestClock::now += 21;
    twmp_net_tick();
    EXPECT_EQ(twmp_tgt_count(), 2u) << "the refreshed target and the pinned call";
    const auto newcomers = announcedPeers(bus_port, TWMP_TARGET_LIMIT);
    EXPECT_EQ(twmp_tgt_count(), TWMP_TARGET_LIMIT);
    ASSERT_EQ(recorder.failures.size(), 2u);
    // Two slots are already taken, so newcomers 0 to TWMP_TARGET_LIMIT - 3 fit, and newcomer
    // TWMP_TARGET_LIMIT - 2 is the first refused and reported.
    EXPECT_EQ(recorder.failures[1].port, newcomers[TWMP_TARGET_LIMIT - 2]->port());
}

TEST_F(SocketTest, RenewalSubscribesTheActiveTargetAndUnsubscribesEveryOtherOnce)
{
    const auto peers = announcedPeers(bus_port, TWMP_TARGET_LIMIT);
    waitForLoopbackDelivery();
    for (const auto &peer : peers)
        while (peer->receive(0)) { } // the keep-alive
    const twmp_net_tgt_list_s *active = twmp_tgt_find("127.0.0.1", peers[7]->port());
    ASSERT_NE(active, nullptr);
    // Each peer must get exactly one 28-byte datagram: SUBSCRIBE for peer 7 and UNSUBSCRIBE for
    // every other peer.
    twmp_net_renew_subscriptions(active);
    waitForLoopbackDelivery();
    for (std::size_t i = 0; i < peers.size(); ++i) {
        const auto bytes = peers[i]->receive();
        ASSERT_TRUE(bytes) << i;
        expectHeader(*bytes, 28, 1);
        EXPECT_EQ(wordAt(*bytes, 24), i == 7 ? TWMP_MID_SUBSCRIBE : TWMP_MID_UNSUBSCRIBE) << i;
        EXPECT_FALSE(peers[i]->receive(0)) << i;
    }
}

bool groupJoined()
{
    // Reads the kernel's list of multicast memberships and searches it for the group's printed
    // form.
    std::ifstream igmp("/proc/net/igmp");
    std::stringstream text;
    text << igmp.rdbuf();
    return text.str().find("01E0E0EF")
        != std::string::npos; // 239.224.224.1 as the kernel prints it
}

TEST_F(ClosedSocketTest, PortZeroTakesTheFirstFreePortFrom59000AndJoinsNoGroup)
{
    const std::uint16_t port = openOnLoopback();
    ASSERT_GE(port, TWMP_FREE_PORT_FIRST);
    ASSERT_LE(port, TWMP_FREE_PORT_LAST);
    for (std::uint16_t taken = TWMP_FREE_PORT_FIRST; taken < port; ++taken) {
        const int probe = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in address = loopbackAddress(taken);
        EXPECT_NE(bind(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0)
            << taken;
        close(probe);
    }
    EXPECT_FALSE(groupJoined());

    twmp_net_shutdown();
    twmp_net_open("0.0.0.0", freeLoopbackPort(), TWMP_NODE_RCDU);
    ASSERT_TRUE(twmp_net_is_open());
    if (!groupJoined())
        GTEST_SKIP() << "this machine has no interface that takes multicast memberships";
}

} // namespace
} // namespace bus_test
