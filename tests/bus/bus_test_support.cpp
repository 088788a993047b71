/*
 * Test helpers for the bus. BusTest resets the process-wide bus, freezes its clock and pins the
 * test to one CPU, and undoes this in reverse afterwards. MidRecorder hooks into the bus's message
 * handler and stores each delivered message with its payload and sender. PeerSocket is a plain UDP
 * socket on loopback that plays the other side of the bus. Datagram builds raw packet bytes with
 * header fields that can be overridden, so the tests can feed malformed input to the bus.
 */
#include "bus_test_support.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace bus_test {

// The handler is installed before routing is switched on, and the destructor undoes this in
// reverse order, so a delivered message never finds the handler missing.
MidRecorder::MidRecorder()
{
    twmp_net_set_mid_handler(&MidRecorder::record, this);
    twmp_net_route_mids(true);
}

MidRecorder::~MidRecorder()
{
    twmp_net_route_mids(false);
    twmp_net_set_mid_handler(nullptr, nullptr);
}

std::vector<std::uint32_t> MidRecorder::mids() const
{
    std::vector<std::uint32_t> result;
    for (const DeliveredMessage &message : messages)
        result.push_back(message.mid);
    return result;
}

// The payload length comes from the MID, not from the packet, and the sender address is stored by
// value in the record.
void MidRecorder::record(
    std::uint32_t mid, const std::uint8_t *payload, const sockaddr_in *from, void *context)
{
    const std::uint32_t size = twmp_mid_payload_size(mid);
    static_cast<MidRecorder *>(context)->messages.push_back(
        {mid, {payload, payload + size}, *from});
}

// The bus is shut down before anything else, so a derived fixture's members start from a clean
// bus. The clock starts at 1,000,000. The current affinity mask is saved, then the thread is
// pinned to the CPU it is running on.
BusTest::BusTest()
{
    twmp_net_shutdown();
    TestClock::now = 1'000'000;
    twmp_set_clock(&TestClock::read);
    sched_getaffinity(0, sizeof processors_, &processors_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

// The saved mask is restored first, then the bus is shut down and the clock hook is cleared.
BusTest::~BusTest()
{
    sched_setaffinity(0, sizeof processors_, &processors_);
    twmp_net_shutdown();
    twmp_set_clock(nullptr);
}

// Reads back the port the bus actually bound, because port 0 is passed in.
std::uint16_t BusTest::openOnLoopback()
{
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    EXPECT_TRUE(twmp_net_is_open());
    return twmp_net_local_port();
}

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Sends a one-byte datagram to the marker socket's own port and waits up to ten seconds for it to
// arrive.
void waitForLoopbackDelivery()
{
    const PeerSocket marker;
    marker.sendTo(marker.port(), {0});
    ASSERT_TRUE(marker.receive(10'000)) << "loopback delivery stalled";
}

// Binds to port 0 so the kernel picks a free port, then reads the port back with getsockname and
// stores it in host order.
PeerSocket::PeerSocket()
    : fd_(socket(AF_INET, SOCK_DGRAM, 0))
{
    EXPECT_GE(fd_, 0);
    sockaddr_in local = loopbackAddress(0);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    socklen_t size = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &size);
    port_ = ntohs(local.sin_port);
}

PeerSocket::~PeerSocket()
{
    close(fd_);
}

sockaddr_in PeerSocket::address() const
{
    return loopbackAddress(port_);
}

void PeerSocket::sendTo(std::uint16_t port, const std::vector<std::uint8_t> &bytes) const
{
    const sockaddr_in to = loopbackAddress(port);
    const ssize_t sent = sendto(
        fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size()));
}

// Returns nothing on a timeout or a poll error. The 4096-byte buffer is trimmed to the size
// actually received.
std::optional<std::vector<std::uint8_t>> PeerSocket::receive(int timeout_ms) const
{
    pollfd waiting {fd_, POLLIN, 0};
    if (poll(&waiting, 1, timeout_ms) <= 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(4096);
    const ssize_t received = recv(fd_, bytes.data(), bytes.size(), 0);
    if (received < 0)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(received));
    return bytes;
}

// Writes the MID in host byte order, then the payload zero-padded or cut to the size that MID
// declares. Each call adds one to the count of messages.
Datagram &Datagram::message(std::uint32_t mid, const std::vector<std::uint8_t> &payload)
{
    const auto *mid_bytes = reinterpret_cast<const std::uint8_t *>(&mid);
    body_.insert(body_.end(), mid_bytes, mid_bytes + 4);
    std::vector<std::uint8_t> field = payload;
    field.resize(twmp_mid_payload_size(mid), 0);
    body_.insert(body_.end(), field.begin(), field.end());
    ++messages_;
    return *this;
}

Datagram &Datagram::text(std::uint32_t mid, const std::string &text)
{
    return message(mid, {text.begin(), text.end()});
}

// The word goes in host byte order as the first four payload bytes, padded like any other payload.
Datagram &Datagram::word(std::uint32_t mid, std::uint32_t value)
{
    const auto *value_bytes = reinterpret_cast<const std::uint8_t *>(&value);
    return message(mid, {value_bytes, value_bytes + 4});
}

// Type goes at offset 0, len at 16 and count at 20, and the other header bytes stay zero. By
// default len is the header plus the body and count is the number of message calls, so bytes added
// by pad raise len but not count.
std::vector<std::uint8_t> Datagram::bytes() const
{
    // Sized once: growing the vector by insert makes GCC 12 at -O3 warn about array bounds.
    std::vector<std::uint8_t> result(TWMP_PKT_HEADER_SIZE + body_.size(), 0);
    const std::uint32_t len
        = len_.value_or(static_cast<std::uint32_t>(TWMP_PKT_HEADER_SIZE + body_.size()));
    const std::uint32_t count = count_.value_or(messages_);
    std::memcpy(result.data(), &type_, 4);
    std::memcpy(result.data() + 16, &len, 4);
    std::memcpy(result.data() + 20, &count, 4);
    std::copy(body_.begin(), body_.end(), result.begin() + TWMP_PKT_HEADER_SIZE);
    return result;
}

// Bytes beyond TWMP_PKT_MAX_SIZE are dropped, which is how an oversized len ends up inside a
// packet of normal size.
PacketPtr Datagram::packet() const
{
    PacketPtr pkt = newPacket();
    const std::vector<std::uint8_t> raw = bytes();
    std::memcpy(pkt.get(), raw.data(), std::min<std::size_t>(raw.size(), TWMP_PKT_MAX_SIZE));
    return pkt;
}

// The packet is freed with twmp_pkt_free when the pointer goes out of scope.
PacketPtr newPacket()
{
    return PacketPtr(twmp_pkt_new(), &twmp_pkt_free);
}

// Adding with no payload must report one message added.
PacketPtr singleMessagePacket(std::uint32_t mid)
{
    PacketPtr pkt = newPacket();
    EXPECT_EQ(twmp_pkt_add(pkt.get(), mid, nullptr), 1);
    return pkt;
}

// Reads four bytes in host byte order, matching how Datagram writes its words.
std::uint32_t wordAt(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

} // namespace bus_test
