// Plays a bus recording back: the recorded datagrams, at their recorded pace times the speed,
// to whoever the stand-in streams to.
#pragma once

#include "record/twmp_rec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace fmcsim {

class Replay : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray &datagram)>;

    Replay(QString path, double speed, Send send, QObject *parent = nullptr);
    // Reads the whole file once, so that a broken one is refused before anything is sent.
    // Returns the number of datagrams, or nothing with the reason.
    static std::optional<quint64> check(const QString &path, QString *error);
    // Starts from the first datagram; a replay under way goes on.
    void start();

private:
    void sendDue();

    QString path_;
    double speed_;
    Send send_;
    std::ifstream file_;
    std::unique_ptr<twmp_rec_reader> reader_;
    twmp_rec_record next_;
    bool hasNext_ = false;
    quint64 sent_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

} // namespace fmcsim
