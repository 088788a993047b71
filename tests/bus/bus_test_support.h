// Shared pieces of the bus tests: a settable clock, a recorder of delivered messages, a peer
// socket on loopback and a builder of raw datagrams.
#pragma once

#include <netinet/in.h>

#include <sched.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bus/twmp_net.h"

namespace bus_test {

using PacketPtr = std::unique_ptr<twmp_net_pkt_s, decltype(&twmp_pkt_free)>;

PacketPtr newPacket();
// A packet of this program holding one message without payload, such as a key press.
PacketPtr singleMessagePacket(std::uint32_t mid);

// The bus clock, frozen at a value the test sets.
struct TestClock {
    static inline std::int64_t now = 1'000'000;
    static std::int64_t read() { return now; }
};

struct DeliveredMessage {
    std::uint32_t mid;
    std::vector<std::uint8_t> payload;
    sockaddr_in from;
};

// Records every message the bus hands to the application.
class MidRecorder {
public:
    MidRecorder();
    ~MidRecorder();
    std::vector<DeliveredMessage> messages;
    std::vector<std::uint32_t> mids() const;

private:
    static void record(
        std::uint32_t mid, const std::uint8_t *payload, const sockaddr_in *from, void *context);
};

// Resets the process-wide bus state around every test and freezes the clock.
// The reset runs in the constructor, so members of derived fixtures start from a clean bus.
// The test runs pinned to one processor, which keeps loopback delivery in sending order.
class BusTest : public ::testing::Test {
protected:
    BusTest();
    ~BusTest() override;
    // Opens the bus on 127.0.0.1 at a free port from 59000 with this program's node word.
    static std::uint16_t openOnLoopback();

private:
    cpu_set_t processors_ {};
};

// A UDP socket on 127.0.0.1 standing for a simulator plugin on the far side of the bus.
class PeerSocket {
public:
    PeerSocket();
    ~PeerSocket();
    PeerSocket(const PeerSocket &) = delete;
    PeerSocket &operator=(const PeerSocket &) = delete;

    std::uint16_t port() const { return port_; }
    sockaddr_in address() const;
    void sendTo(std::uint16_t port, const std::vector<std::uint8_t> &bytes) const;
    // The next datagram, or nothing after the wait.
    std::optional<std::vector<std::uint8_t>> receive(int timeout_ms = 500) const;

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

sockaddr_in loopbackAddress(std::uint16_t port);

// Returns once every datagram sent so far by the test has reached its socket: a marker sent last
// arrives last, as loopback delivers in order from one processor.
void waitForLoopbackDelivery();

// Builds raw datagram bytes; len and count follow the messages unless overridden.
class Datagram {
public:
    explicit Datagram(std::uint32_t type = 0x08040100)
        : type_(type)
    {
    }
    Datagram &message(std::uint32_t mid, const std::vector<std::uint8_t> &payload = {});
    Datagram &text(std::uint32_t mid, const std::string &text);
    Datagram &word(std::uint32_t mid, std::uint32_t value);
    Datagram &count(std::uint32_t value)
    {
        count_ = value;
        return *this;
    }
    Datagram &len(std::uint32_t value)
    {
        len_ = value;
        return *this;
    }
    Datagram &pad(std::size_t bytes)
    {
        body_.resize(body_.size() + bytes, 0);
        return *this;
    }
    std::vector<std::uint8_t> bytes() const;
    // The datagram copied into a fresh packet buffer, as the receive path would have it.
    PacketPtr packet() const;

private:
    std::uint32_t type_;
    std::vector<std::uint8_t> body_;
    std::uint32_t messages_ = 0;
    std::optional<std::uint32_t> count_;
    std::optional<std::uint32_t> len_;
};

std::uint32_t wordAt(const std::vector<std::uint8_t> &bytes, std::size_t offset);

} // namespace bus_test
