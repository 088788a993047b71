// Targets found by announce or called by hand: identity, node words, ageing and streaming marks.
#include <arpa/inet.h>

#include <cstring>

#include "bus_test_support.h"

namespace bus_test {
namespace {

// The helpers hand datagrams straight to twmp_pkt_process as if they came from a loopback port, so
// no socket is involved and each test drives the peer table synchronously against TestClock::now.
class PeerTableTest : public BusTest {
protected:
    static void deliver(const Datagram &datagram, const sockaddr_in &from)
    {
        twmp_pkt_process(datagram.packet().get(), &from);
    }
    // The node word goes both into the Datagram constructor and into the ANNOUNCE message's word.
    // The stored type is checked elsewhere to follow the constructor's word when the two differ.
    static void announce(std::uint16_t port, std::uint32_t node_word = 0x08040100)
    {
        deliver(Datagram(node_word).word(TWMP_MID_ANNOUNCE, node_word), loopbackAddress(port));
    }
    static void control(std::uint32_t mid, std::uint16_t port)
    {
        deliver(Datagram().message(mid), loopbackAddress(port));
    }
    static std::vector<std::uint16_t> targetPorts()
    {
        std::vector<std::uint16_t> ports;
        // Walks the singly linked list in its own order and converts each port from network to
        // host order, so tests can compare insertion order directly.
        for (const twmp_net_tgt_list_s *entry = twmp_tgt_first(); entry; entry = entry->next)
            ports.push_back(ntohs(entry->addr.sin_port));
        return ports;
    }
};

// The second announce from 40001 updates its existing entry in place instead of adding a third
// one, so first-seen order {40001, 40002} holds. The entry for 40002 is reached both through
// twmp_tgt_find_sa and as first->next.
TEST_F(PeerTableTest, AnnouncesAddTargetsInOrderIdentifiedByAddressAndPort)
{
    announce(40001);
    announce(40002, 0x11040100);
    announce(40001, 0x12040100);
    EXPECT_EQ(targetPorts(), (std::vector<std::uint16_t> {40001, 40002}));
    EXPECT_EQ(twmp_tgt_count(), 2u);

    const twmp_net_tgt_list_s *first = twmp_tgt_find("127.0.0.1", 40001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, 0x12040100u) << "a new node word replaces the stored one";
    EXPECT_EQ(first->active, TestClock::now);
    EXPECT_EQ(first->addr.sin_family, AF_INET);
    const sockaddr_in lookup = loopbackAddress(40002);
    EXPECT_EQ(twmp_tgt_find_sa(&lookup), first->next);
}

TEST_F(PeerTableTest, ShortFormAnnounceTakesTheWordAtOffsetFour)
{
    deliver(Datagram(1), loopbackAddress(40003)); // header only: the word at offset 4 is zero
    PacketPtr pkt = newPacket();
    pkt->type = 1;
    const std::uint32_t node_word = 0x10040100;
    // The word is copied in host byte order into the header's reserved bytes, and the test expects
    // exactly that value back as the target's type.
    std::memcpy(pkt->reserved, &node_word, 4);
    const sockaddr_in from = loopbackAddress(40004);
    twmp_pkt_process(pkt.get(), &from);
    deliver(Datagram(2), loopbackAddress(40005)); // other short forms are ignored

    ASSERT_EQ(targetPorts(), (std::vector<std::uint16_t> {40003, 40004}));
    EXPECT_EQ(twmp_tgt_find("127.0.0.1", 40003)->type, 0u);
    EXPECT_EQ(twmp_tgt_find("127.0.0.1", 40004)->type, 0x10040100u);
}

// A host with only loopback sends its multicast announces from 0.0.0.0: nothing to list or answer.
TEST_F(PeerTableTest, AnnouncesFromTheUnspecifiedAddressAreNeverListed)
{
    // Only the address changes to INADDR_ANY and the port stays 40001. The long-form announce, the
    // short form and a hand call must all leave the table empty.
    sockaddr_in unspecified = loopbackAddress(40001);
    unspecified.sin_addr.s_addr = htonl(INADDR_ANY);
    deliver(Datagram().word(TWMP_MID_ANNOUNCE, 0x08040100), unspecified);
    PacketPtr short_form = newPacket();
    short_form->type = 1;
    twmp_pkt_process(short_form.get(), &unspecified);
    twmp_tgt_call("0.0.0.0", 40001, TWMP_NODE_CALLED);
    EXPECT_EQ(twmp_tgt_first(), nullptr);
    EXPECT_EQ(twmp_tgt_count(), 0u);
}

TEST_F(PeerTableTest, LookupsRefuseInvalidAddressesAndPorts)
{
    announce(40001);
    const char *bad_addresses[]
        = {nullptr, "", "localhost", "127.0.0", "127.0.0.1.5", "256.0.0.1", "255.255.255.255"};
    for (const char *address : bad_addresses) {
        EXPECT_EQ(twmp_tgt_find(address, 40001), nullptr) << (address ? address : "null");
        twmp_tgt_call(address, 40001, TWMP_NODE_CALLED);
    }
    // Port 0 is refused. The last call uses 65536 + 40001 = 105537, which would become 40001 if
    // truncated to 16 bits, so the count must stay at the one announced entry.
    EXPECT_EQ(twmp_tgt_find("127.0.0.1", 0), nullptr);
    twmp_tgt_call("127.0.0.1", 0, TWMP_NODE_CALLED);
    twmp_tgt_call("127.0.0.1", 65536 + 40001, TWMP_NODE_CALLED);
    EXPECT_EQ(twmp_tgt_count(), 1u);
    EXPECT_NE(twmp_tgt_find("127.0.0.1", 40001), nullptr);
}

// The boundary is inclusive. At exactly 60 seconds after the announce the target stays, and at 61
// the next twmp_net_tick removes it.
TEST_F(PeerTableTest, SilentTargetSurvivesSixtySecondsAndGoesAtTheNextPass)
{
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    announce(40001);
    const std::int64_t announced = TestClock::now;
    TestClock::now = announced + 60;
    twmp_net_tick();
    EXPECT_EQ(twmp_tgt_count(), 1u);
    TestClock::now = announced + 61;
    twmp_net_tick();
    EXPECT_EQ(twmp_tgt_count(), 0u);
    EXPECT_EQ(twmp_tgt_first(), nullptr);
}

// A hand-called target stores active 0. A later announce sets heard and the node word but leaves
// active at 0, so an hour of ticks keeps it, and only twmp_tgt_uncall removes it.
TEST_F(PeerTableTest, PinnedTargetNeverAgesAndAnnouncesOnlyRefreshIt)
{
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    twmp_tgt_call("127.0.0.1", 40001, TWMP_NODE_CALLED);
    const twmp_net_tgt_list_s *called = twmp_tgt_find("127.0.0.1", 40001);
    ASSERT_NE(called, nullptr);
    EXPECT_EQ(called->active, 0);
    EXPECT_EQ(called->type, TWMP_NODE_CALLED);

    TestClock::now += 5;
    announce(40001, 0x08040100);
    EXPECT_EQ(called->active, 0);
    EXPECT_EQ(called->heard, TestClock::now);
    EXPECT_EQ(called->type, 0x08040100u);

    TestClock::now += 3600;
    twmp_net_tick();
    EXPECT_EQ(twmp_tgt_count(), 1u);
    twmp_tgt_uncall("127.0.0.1", 40001);
    EXPECT_EQ(twmp_tgt_count(), 0u);
}

// A subscribe from a port not in the table counts nothing. A repeated subscribe or unsubscribe
// from the same target changes the count only once, because the TWMP_TGT_STREAMING bit is set or
// cleared per target.
TEST_F(PeerTableTest, StreamingMarksCountEachTargetOnce)
{
    announce(40001);
    announce(40002);
    control(TWMP_MID_SUBSCRIBE, 40009); // unknown sender
    EXPECT_EQ(twmp_stream_count(), 0u);

    control(TWMP_MID_SUBSCRIBE, 40001);
    control(TWMP_MID_SUBSCRIBE, 40001);
    control(TWMP_MID_SUBSCRIBE, 40002);
    EXPECT_EQ(twmp_stream_count(), 2u);
    EXPECT_EQ(twmp_tgt_find("127.0.0.1", 40001)->flags & TWMP_TGT_STREAMING, TWMP_TGT_STREAMING);

    control(TWMP_MID_UNSUBSCRIBE, 40002);
    control(TWMP_MID_UNSUBSCRIBE, 40002);
    EXPECT_EQ(twmp_stream_count(), 1u);
    EXPECT_EQ(twmp_tgt_find("127.0.0.1", 40002)->flags & TWMP_TGT_STREAMING, 0u);

    twmp_tgt_uncall("127.0.0.1", 40001); // removing a streaming target lowers both counts
    EXPECT_EQ(twmp_stream_count(), 0u);
    EXPECT_EQ(twmp_tgt_count(), 1u);
}

TEST_F(PeerTableTest, BusControlReachesTheApplicationToo)
{
    MidRecorder recorder;
    announce(40001);
    control(TWMP_MID_SUBSCRIBE, 40001);
    EXPECT_EQ(
        recorder.mids(), (std::vector<std::uint32_t> {TWMP_MID_ANNOUNCE, TWMP_MID_SUBSCRIBE}));
    // From here on the application no longer receives bus messages, yet the UNSUBSCRIBE below must
    // still clear the stream mark.
    twmp_net_route_mids(false);
    control(TWMP_MID_UNSUBSCRIBE, 40001);
    EXPECT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(twmp_stream_count(), 0u) << "the peer table acts whether or not delivery is on";
}

// Static peers live in a list of their own. Adding the same address twice keeps one entry, with
// type TWMP_NODE_STATIC and active 0, and none of it counts in twmp_tgt_count.
TEST_F(PeerTableTest, StaticPeersArePinnedAndUncounted)
{
    twmp_static_add("127.0.0.1", 40001);
    twmp_static_add("127.0.0.1", 40001);
    ASSERT_NE(twmp_static_first(), nullptr);
    EXPECT_EQ(twmp_static_first()->next, nullptr);
    EXPECT_EQ(twmp_static_first()->type, TWMP_NODE_STATIC);
    EXPECT_EQ(twmp_static_first()->active, 0);
    EXPECT_EQ(twmp_tgt_count(), 0u);
    twmp_static_remove("127.0.0.1", 40001);
    EXPECT_EQ(twmp_static_first(), nullptr);
}

} // namespace
} // namespace bus_test
