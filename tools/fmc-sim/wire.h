// The stand-in's own reading of the bus datagram: a 24-byte header (node word, 12 reserved
// bytes, length, message count) and messages of a MID and its payload, all words little-endian.
// Written apart from the application's codec, so each checks the other.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

namespace fmcsim {

constexpr std::uint32_t kDatagramLimit = 1472;
constexpr std::uint32_t kHeaderSize = 24;
constexpr std::uint32_t kProtocolVersion = 0x00040100;
// Node words below this carry no message list (short forms).
constexpr std::uint32_t kMessageListFloor = 0x00040000;

constexpr std::uint32_t kMidSubscribe = 0x01000102;
constexpr std::uint32_t kMidUnsubscribe = 0x01000103;
constexpr std::uint32_t kMidAnnounce = 0x02010101;
constexpr std::uint32_t kMidKeyBase = 0x21001F00;
constexpr std::uint32_t kMidFmcType = 0x22011F00;
constexpr std::uint32_t kMidEndOfList = 0x22011801;
constexpr std::uint32_t kMidMessageText = 0x28021FFA; // + 0 to 3: the four message lights
constexpr std::uint32_t kMidLeftLine = 0x28081F00; // + row
constexpr std::uint32_t kMidRightLine = 0x28081F10; // + row
constexpr std::uint32_t kMidLights = 0x2B021FFE;
constexpr std::uint32_t kMidCell = 0x2B021FFF;

constexpr std::uint32_t payloadBytes(std::uint32_t mid)
{
    return ((mid >> 16) & 0xFF) * 4;
}

constexpr bool isKeyMid(std::uint32_t mid)
{
    return (mid & 0xFFFFFF00) == kMidKeyBase;
}

// Fills datagrams with messages and starts a new one whenever the next message would not fit.
class DatagramWriter {
public:
    explicit DatagramWriter(std::uint32_t nodeWord)
        : nodeWord_(nodeWord)
    {
    }
    // The payload must hold payloadBytes(mid) bytes.
    void add(std::uint32_t mid, const void *payload = nullptr);
    void addWord(std::uint32_t mid, std::uint32_t word);
    // Text cut or NUL-padded to the payload size.
    void addText(std::uint32_t mid, const QByteArray &text);
    // The finished datagrams; the writer starts empty again.
    std::vector<QByteArray> take();

private:
    void startDatagram();
    void finishDatagram();
    std::uint32_t nodeWord_;
    std::vector<QByteArray> done_;
    QByteArray current_;
    std::uint32_t count_ = 0;
};

// One received message; the payload points into the datagram being read.
struct Message {
    std::uint32_t mid;
    const std::uint8_t *payload;
};

// Calls back for every complete message of a well-formed datagram, in order; anything malformed
// (wrong length, truncated payload) ends the walk. Returns the sender's node word, or 0 when
// the datagram was refused.
std::uint32_t readDatagram(
    const QByteArray &datagram, const std::function<void(Message)> &onMessage);

std::uint32_t wordAt(const std::uint8_t *bytes);

} // namespace fmcsim
