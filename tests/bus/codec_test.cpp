// Building, checking and walking datagrams, without a socket.
#include "bus_test_support.h"

namespace bus_test {
namespace {

const std::uint32_t kRowText = TWMP_MID_LEFT_LINE; // eight payload words

// recorder is built after BusTest resets the bus, so its handler goes onto a clean bus.
class CodecTest : public BusTest {
protected:
    MidRecorder recorder;
    const sockaddr_in sender = loopbackAddress(40000);

    // Returns every MID recorded so far, not just this walk's, so looped cases clear the recorder
    // first.
    std::vector<std::uint32_t> walk(const Datagram &datagram)
    {
        PacketPtr pkt = datagram.packet();
        twmp_pkt_process(pkt.get(), &sender);
        return recorder.mids();
    }
};

// The subscribe message has no payload, so it takes len from 24 to 28. Each row message adds 4 +
// 32 = 36. After the refused announce, count stays 41, which shows a refusal changes nothing.
// Count only reaches 42 when a key message, with no payload, fits exactly.
TEST_F(CodecTest, AddAppendsUntilThePacketLimitAndThenRefusesWithoutChange)
{
    PacketPtr pkt = newPacket();
    ASSERT_TRUE(pkt);
    EXPECT_EQ(pkt->type, TWMP_PROTOCOL_VERSION);
    EXPECT_EQ(pkt->len, 24u);
    EXPECT_EQ(twmp_pkt_add(pkt.get(), TWMP_MID_SUBSCRIBE, nullptr), 1);

    const std::uint8_t text[32] = {'H', 'I'};
    int added = 0;
    while (twmp_pkt_add(pkt.get(), kRowText, text))
        ++added;
    EXPECT_EQ(added, 40); // 24 + 4 + 40 x 36 = 1468; one more would need 1504
    EXPECT_EQ(pkt->len, 1468u);
    EXPECT_EQ(pkt->count, 41u);
    EXPECT_EQ(twmp_pkt_add(pkt.get(), TWMP_MID_ANNOUNCE, text), 0);
    EXPECT_EQ(twmp_pkt_add(pkt.get(), TWMP_MID_KEY, nullptr), 1); // exactly 1472 still fits
    EXPECT_EQ(pkt->len, 1472u);
    EXPECT_EQ(twmp_pkt_add(pkt.get(), TWMP_MID_KEY, nullptr), 0);
    EXPECT_EQ(pkt->count, 42u);
}

// A MID that needs a payload is refused when given null, and so is a null packet. In both cases
// len stays at the bare header.
TEST_F(CodecTest, AddRefusesAMissingPayload)
{
    PacketPtr pkt = newPacket();
    EXPECT_EQ(twmp_pkt_add(pkt.get(), TWMP_MID_ANNOUNCE, nullptr), 0);
    EXPECT_EQ(twmp_pkt_add(nullptr, TWMP_MID_KEY, nullptr), 0);
    EXPECT_EQ(pkt->len, 24u);
}

struct CheckCase {
    const char *name;
    std::uint32_t type;
    std::uint32_t len;
    std::int64_t received;
    bool kept;
};

// For long-form types, len must equal the bytes received, and at most 1472 bytes may be received.
// Types 1 to 0xFF are short form and skip the len check. 0x100 is the first type that needs len,
// and an empty read or a failed read is always rejected.
TEST_F(CodecTest, ReceiveCheck)
{
    const CheckCase cases[] = {
        {"full size with matching len", 0x08040100, 1472, 1472, true},
        {"len one more than received", 0x08040100, 1473, 1472, false},
        {"len one less than received", 0x08040100, 1471, 1472, false},
        {"cut at the read limit", 0x08040100, 1473, 1473, false},
        {"empty datagram", 0x08040100, 0, 0, false},
        {"read error", 0x08040100, 24, -1, false},
        {"short form ignores len", 0x00000001, 999, 4, true},
        {"short form upper bound", 0x000000FF, 0, 1, true},
        {"first long-form type needs len", 0x00000100, 0, 4, false},
        {"reserved range kept when len matches", 0x0003FFFF, 24, 24, true},
    };
    for (const CheckCase &c : cases) {
        PacketPtr pkt = newPacket();
        pkt->type = c.type;
        pkt->len = c.len;
        EXPECT_EQ(twmp_pkt_check(pkt.get(), c.received), c.kept) << c.name;
    }
}

// Messages arrive in datagram order. The five text bytes are padded to the 32-byte row payload,
// and the sender's port is passed on with each message.
TEST_F(CodecTest, WalkDispatchesInOrderWithPayloads)
{
    walk(Datagram()
             .text(kRowText + 3, "HELLO")
             .word(TWMP_MID_FMC_TYPE, 0x1000001)
             .message(TWMP_MID_KEY + 0x41));
    ASSERT_EQ(recorder.mids(),
        (std::vector<std::uint32_t> {kRowText + 3, TWMP_MID_FMC_TYPE, TWMP_MID_KEY + 0x41}));
    EXPECT_EQ(
        std::string(recorder.messages[0].payload.begin(), recorder.messages[0].payload.begin() + 5),
        "HELLO");
    EXPECT_EQ(recorder.messages[0].payload.size(), 32u);
    EXPECT_EQ(wordAt(recorder.messages[1].payload, 0), 0x1000001u);
    EXPECT_EQ(recorder.messages[2].from.sin_port, sender.sin_port);
}

struct WalkCase {
    const char *name;
    Datagram datagram;
    std::vector<std::uint32_t> dispatched;
};

// A len of 24 + 4 + 4 + 16 = 48 covers the key message but only half of the row payload, so the
// row is dropped. End of list is itself delivered before the walk stops. Three trailing bytes are
// too few for a four-byte MID.
TEST_F(CodecTest, WalkStopsWhereTheDatagramSays)
{
    const std::uint32_t key = TWMP_MID_KEY + 1;
    const WalkCase cases[] = {
        {"count larger than the messages present",
            Datagram().message(key).message(key + 1).count(5), {key, key + 1}},
        {"count smaller than the messages present",
            Datagram().message(key).message(key + 1).count(1), {key}},
        {"count zero", Datagram().message(key).count(0), {}},
        {"payload running past len", Datagram().message(key).message(kRowText).len(24 + 4 + 4 + 16),
            {key}},
        {"end of list stops the walk",
            Datagram().message(key).word(TWMP_MID_END_OF_LIST, 0).message(key + 1),
            {key, TWMP_MID_END_OF_LIST}},
        {"trailing bytes shorter than a MID", Datagram().message(key).pad(3).count(2), {key}},
        {"type in the ignored range", Datagram(0x0003FFFF).message(key), {}},
        {"len shorter than the header", Datagram().message(key).len(20), {}},
        {"len beyond the packet limit", Datagram().message(key).len(1600), {}},
    };
    for (const WalkCase &c : cases) {
        recorder.messages.clear();
        EXPECT_EQ(walk(c.datagram), c.dispatched) << c.name;
    }
}

// Channel tests: bus control, FMC membership and sizes read from the MID value.
TEST_F(CodecTest, MidsClassifyAndSizeAsDocumented)
{
    EXPECT_TRUE(twmp_mid_is_bus_control(TWMP_MID_SUBSCRIBE));
    EXPECT_TRUE(twmp_mid_is_bus_control(TWMP_MID_ANNOUNCE));
    EXPECT_FALSE(twmp_mid_is_bus_control(TWMP_MID_KEY));
    EXPECT_TRUE(twmp_mid_is_fmc(TWMP_MID_CELL));
    EXPECT_TRUE(twmp_mid_is_fmc(TWMP_MID_KEY + 0x7D));
    EXPECT_FALSE(twmp_mid_is_fmc(TWMP_MID_END_OF_LIST)); // channel 0x18
    EXPECT_EQ(twmp_mid_payload_size(TWMP_MID_LEFT_LINE), 32u);
    EXPECT_EQ(twmp_mid_payload_size(0x21FF1F00), 1020u);
}

} // namespace
} // namespace bus_test
