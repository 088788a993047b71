// The stand-in's side of the bus: announces, subscriptions, the page stream and the keys.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <cstdint>
#include <vector>

namespace fmcsim {

class DemoFmc;
class Replay;

struct BusOptions {
    QHostAddress to; // also announced to when set
    quint16 toPort = 2425;
    bool multicast = true;
    std::uint8_t kind = 0x08;
    quint16 port = 0;
    std::uint32_t fmcType = 0x01000001;
    bool streamScreen = true; // off when the screen goes out as an HTML page instead
};

class BusPeer : public QObject {
    Q_OBJECT
public:
    BusPeer(const BusOptions &options, DemoFmc &fmc, QObject *parent = nullptr);
    // Binds the socket and starts announcing; false with a reason when the port is taken.
    bool start(QString *error);
    quint16 port() const { return socket_.localPort(); }
    // From now on subscribers get the recording instead of the demo FMC, which then ignores keys.
    void setReplay(Replay *replay) { replay_ = replay; }
    // Sends the datagram to every subscriber.
    void sendToSubscribers(const QByteArray &datagram);

private:
    struct Peer {
        QHostAddress address;
        quint16 port;
        qint64 heardMs;
    };

    void readDatagrams();
    void handle(const QByteArray &datagram, const QHostAddress &address, quint16 port);
    void announce();
    void announceTo(const QHostAddress &address, quint16 port);
    void streamFrame();
    std::vector<QByteArray> frame() const;
    void send(const std::vector<QByteArray> &datagrams, const QHostAddress &address, quint16 port);
    Peer *findSubscriber(const QHostAddress &address, quint16 port);
    std::uint32_t nodeWord() const;

    BusOptions options_;
    DemoFmc &fmc_;
    QUdpSocket socket_;
    QTimer announceTimer_;
    QTimer streamTimer_;
    QElapsedTimer clock_;
    std::vector<Peer> subscribers_;
    Replay *replay_ = nullptr;
};

} // namespace fmcsim
