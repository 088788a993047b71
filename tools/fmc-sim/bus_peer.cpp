#include "bus_peer.h"

#include "demo_fmc.h"
#include "output.h"
#include "replay.h"
#include "wire.h"

#include <QNetworkDatagram>

#include <algorithm>

namespace fmcsim {

namespace {

const QHostAddress kMulticastGroup("239.224.224.1");
constexpr quint16 kBusPort = 2425;
// The kind byte of a remote CDU's node word.
constexpr std::uint32_t kRemoteCduKind = 0x82;
// A subscriber that has not been heard from for this long is forgotten.
constexpr qint64 kSubscriberSilenceMs = 60'000;

QByteArray peerName(const QHostAddress &address, quint16 port)
{
    return address.toString().toLatin1() + ':' + QByteArray::number(port);
}

QByteArray trimmedRight(QByteArray text)
{
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

} // namespace

BusPeer::BusPeer(const BusOptions &options, DemoFmc &fmc, QObject *parent)
    : QObject(parent)
    , options_(options)
    , fmc_(fmc)
{
    connect(&socket_, &QUdpSocket::readyRead, this, &BusPeer::readDatagrams);
    connect(&announceTimer_, &QTimer::timeout, this, &BusPeer::announce);
    connect(&streamTimer_, &QTimer::timeout, this, &BusPeer::streamFrame);
    announceTimer_.setInterval(1000);
    streamTimer_.setInterval(100);
    clock_.start();
}

bool BusPeer::start(QString *error)
{
    if (!socket_.bind(QHostAddress::AnyIPv4, options_.port)) {
        *error = socket_.errorString();
        return false;
    }
    announce();
    announceTimer_.start();
    streamTimer_.start();
    return true;
}

std::uint32_t BusPeer::nodeWord() const
{
    return std::uint32_t(options_.kind) << 24 | kProtocolVersion;
}

void BusPeer::readDatagrams()
{
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram(kDatagramLimit + 1);
        // One more byte than the limit, so an oversized datagram shows and is refused.
        if (datagram.senderAddress().protocol() == QAbstractSocket::IPv4Protocol)
            handle(datagram.data(), datagram.senderAddress(),
                static_cast<quint16>(datagram.senderPort()));
    }
}

BusPeer::Peer *BusPeer::findSubscriber(const QHostAddress &address, quint16 port)
{
    const auto found = std::find_if(subscribers_.begin(), subscribers_.end(),
        [&](const Peer &peer) { return peer.address == address && peer.port == port; });
    return found == subscribers_.end() ? nullptr : &*found;
}

void BusPeer::handle(const QByteArray &datagram, const QHostAddress &address, quint16 port)
{
    bool keyPressed = false;
    bool announced = false;
    const std::uint32_t sender = readDatagram(datagram, [&](Message message) {
        if (message.mid == kMidSubscribe && !findSubscriber(address, port)) {
            subscribers_.push_back({address, port, clock_.elapsed()});
            say("subscribed " + peerName(address, port));
            if (replay_)
                replay_->start();
        } else if (message.mid == kMidAnnounce) {
            announced = true;
        } else if (message.mid == kMidUnsubscribe && findSubscriber(address, port)) {
            std::erase_if(subscribers_,
                [&](const Peer &peer) { return peer.address == address && peer.port == port; });
            say("unsubscribed " + peerName(address, port));
        } else if (isKeyMid(message.mid)) {
            say(QByteArray("key 0x")
                + QByteArray::number(message.mid, 16).toUpper().rightJustified(8, '0'));
            if (!replay_) {
                fmc_.pressKey(static_cast<std::uint8_t>(message.mid & 0xFF));
                keyPressed = true;
            }
        }
    });
    // Anything well-formed from a subscriber keeps it alive: announces come every second.
    if (Peer *subscriber = sender ? findSubscriber(address, port) : nullptr)
        subscriber->heardMs = clock_.elapsed();
    // A remote CDU that announces itself here has called this address by hand: answer at once,
    // so that its call is established. A subscriber hears the announce of every second anyway.
    if (announced && sender >> 24 == kRemoteCduKind && !findSubscriber(address, port))
        announceTo(address, port);
    // Show the key's effect at once rather than at the next frame.
    if (keyPressed)
        streamFrame();
}

void BusPeer::announce()
{
    const qint64 now = clock_.elapsed();
    std::erase_if(subscribers_, [&](const Peer &peer) {
        if (now - peer.heardMs <= kSubscriberSilenceMs)
            return false;
        say("unsubscribed " + peerName(peer.address, peer.port));
        return true;
    });

    if (options_.multicast)
        announceTo(kMulticastGroup, kBusPort);
    const bool toGiven = !options_.to.isNull();
    if (toGiven)
        announceTo(options_.to, options_.toPort);
    for (const Peer &peer : subscribers_)
        if (!(toGiven && peer.address == options_.to && peer.port == options_.toPort))
            announceTo(peer.address, peer.port);
}

void BusPeer::announceTo(const QHostAddress &address, quint16 port)
{
    DatagramWriter writer(nodeWord());
    writer.addWord(kMidAnnounce, nodeWord());
    send(writer.take(), address, port);
}

std::vector<QByteArray> BusPeer::frame() const
{
    DatagramWriter writer(nodeWord());
    writer.addWord(kMidFmcType, options_.fmcType);
    // The texts go before the light word: a light chimes by the text it already holds.
    for (int light = 0; light < 4; ++light)
        writer.addText(kMidMessageText + light, DemoFmc::messageText(light));
    writer.addWord(kMidLights, fmc_.lights());
    if (options_.streamScreen) {
        const Screen &screen = fmc_.screen();
        // Rows as line texts, right-aligned where the row ends in the last column; then every
        // cell, which brings the sizes and colours that line texts do not carry.
        for (int row = 0; row < screen.rows(); ++row) {
            const QByteArray text = trimmedRight(screen.rowText(row));
            const bool rightAligned = text.size() == screen.cols() && text.startsWith(' ');
            if (rightAligned)
                writer.addText(kMidRightLine + row, text.trimmed());
            else
                writer.addText(kMidLeftLine + row, text);
        }
        for (int row = 0; row < screen.rows(); ++row)
            for (int col = 0; col < screen.cols(); ++col) {
                const Cell &cell = screen.at(row, col);
                const std::uint8_t payload[8]
                    = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col), cell.size,
                        static_cast<std::uint8_t>(cell.chr), static_cast<std::uint8_t>(cell.colour),
                        static_cast<std::uint8_t>(cell.colour >> 8),
                        static_cast<std::uint8_t>(cell.colour >> 16),
                        static_cast<std::uint8_t>(cell.colour >> 24)};
                writer.add(kMidCell, payload);
            }
    }
    return writer.take();
}

void BusPeer::sendToSubscribers(const QByteArray &datagram)
{
    for (const Peer &peer : subscribers_)
        socket_.writeDatagram(datagram, peer.address, peer.port);
}

void BusPeer::streamFrame()
{
    if (subscribers_.empty() || replay_)
        return;
    const std::vector<QByteArray> datagrams = frame();
    for (const Peer &peer : subscribers_)
        send(datagrams, peer.address, peer.port);
}

void BusPeer::send(
    const std::vector<QByteArray> &datagrams, const QHostAddress &address, quint16 port)
{
    for (const QByteArray &datagram : datagrams)
        socket_.writeDatagram(datagram, address, port);
}

} // namespace fmcsim
