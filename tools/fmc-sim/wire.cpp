/*
 * Builds and parses bus datagrams: a 24-byte header whose words sit at offsets 0, 16 and 20, then
 * messages of a four-byte MID followed by payloadBytes(mid) payload bytes, every word
 * little-endian. DatagramWriter gathers messages into current_ and moves each full datagram to
 * done_, which take() hands over. readDatagram checks a header and walks its messages in order.
 */
#include "wire.h"

#include <utility>

namespace fmcsim {

namespace {

void appendWord(QByteArray &bytes, std::uint32_t word)
{
    const char little[4] = {static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF),
        static_cast<char>((word >> 16) & 0xFF), static_cast<char>((word >> 24) & 0xFF)};
    bytes.append(little, 4);
}

// Overwrites the four existing bytes at offset, lowest byte first; it never grows the array.
void putWord(QByteArray &bytes, int offset, std::uint32_t word)
{
    for (int shift = 0; shift < 4; ++shift)
        bytes[offset + shift] = static_cast<char>((word >> (8 * shift)) & 0xFF);
}

} // namespace

std::uint32_t wordAt(const std::uint8_t *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

void DatagramWriter::startDatagram()
{
    // Zero-filled header with only the node word set; length and count are written by
    // finishDatagram. Because the header is 24 bytes, an open datagram is never empty, so
    // isEmpty() means none is open.
    current_ = QByteArray(kHeaderSize, '\0');
    putWord(current_, 0, nodeWord_);
    count_ = 0;
}

void DatagramWriter::add(std::uint32_t mid, const void *payload)
{
    const std::uint32_t size = payloadBytes(mid);
    // A payload is at most 255 * 4 = 1020 bytes, so a message always fits an empty datagram.
    // Example: at 1460 bytes, an 8-byte payload reaches exactly 1472 and stays, while a 12-byte
    // one (1476) starts a new datagram.
    if (!current_.isEmpty() && current_.size() + 4 + size > kDatagramLimit)
        finishDatagram();
    if (current_.isEmpty())
        startDatagram();
    appendWord(current_, mid);
    current_.append(static_cast<const char *>(payload), size);
    ++count_;
}

void DatagramWriter::addWord(std::uint32_t mid, std::uint32_t word)
{
    QByteArray payload;
    appendWord(payload, word);
    // Zero-pads after the word; a MID with no payload cuts the word off entirely.
    payload.resize(payloadBytes(mid), '\0');
    add(mid, payload.constData());
}

void DatagramWriter::addText(std::uint32_t mid, const QByteArray &text)
{
    QByteArray payload = text.left(payloadBytes(mid));
    payload.resize(payloadBytes(mid), '\0');
    add(mid, payload.constData());
}

void DatagramWriter::finishDatagram()
{
    // Records the total size at 16 and the message count at 20, then clears current_ so the next
    // add() opens a fresh datagram.
    putWord(current_, 16, static_cast<std::uint32_t>(current_.size()));
    putWord(current_, 20, count_);
    done_.push_back(current_);
    current_.clear();
}

std::vector<QByteArray> DatagramWriter::take()
{
    if (!current_.isEmpty())
        finishDatagram();
    return std::exchange(done_, {});
}

std::uint32_t readDatagram(
    const QByteArray &datagram, const std::function<void(Message)> &onMessage)
{
    if (datagram.size() < static_cast<int>(kHeaderSize)
        || datagram.size() > static_cast<int>(kDatagramLimit))
        return 0;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(datagram.constData());
    const std::uint32_t nodeWord = wordAt(bytes);
    const std::uint32_t length = wordAt(bytes + 16);
    const std::uint32_t count = wordAt(bytes + 20);
    // Node words below kMessageListFloor, and any length word that disagrees with the real size,
    // make the whole datagram refused.
    if (nodeWord < kMessageListFloor || length != static_cast<std::uint32_t>(datagram.size()))
        return 0;
    std::uint32_t offset = kHeaderSize;
    // The walk stops after count messages, when fewer than four bytes remain for a MID, or at a
    // truncated payload. Example: length 36 holds one MID plus an 8-byte payload.
    for (std::uint32_t number = 0; number < count && length - offset >= 4; ++number) {
        const std::uint32_t mid = wordAt(bytes + offset);
        const std::uint32_t size = payloadBytes(mid);
        if (size > length - offset - 4)
            break;
        onMessage({mid, bytes + offset + 4});
        // The end-of-list message is still handed to onMessage before the walk stops.
        if (mid == kMidEndOfList)
            break;
        offset += 4 + size;
    }
    return nodeWord;
}

} // namespace fmcsim
