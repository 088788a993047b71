#include "replay.h"

#include "output.h"

#include <algorithm>
#include <cmath>

namespace fmcsim {

Replay::Replay(QString path, double speed, Send send, QObject *parent)
    : QObject(parent)
    , path_(std::move(path))
    , speed_(speed)
    , send_(std::move(send))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Replay::sendDue);
}

std::optional<quint64> Replay::check(const QString &path, QString *error)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file) {
        *error = "cannot open " + path;
        return std::nullopt;
    }
    twmp_rec_reader reader(file);
    twmp_rec_record record;
    quint64 count = 0;
    for (;;) {
        switch (reader.next(record)) {
        case twmp_rec_reader::result::record:
            ++count;
            break;
        case twmp_rec_reader::result::end:
            return count;
        case twmp_rec_reader::result::error:
            *error = path + ": " + QString::fromStdString(reader.error());
            return std::nullopt;
        }
    }
}

void Replay::start()
{
    if (reader_)
        return;
    file_.open(path_.toStdString(), std::ios::binary);
    reader_ = std::make_unique<twmp_rec_reader>(file_);
    hasNext_ = reader_->next(next_) == twmp_rec_reader::result::record;
    clock_.start();
    sendDue();
}

void Replay::sendDue()
{
    // Everything due by now goes at once, so a slow timer never stretches the recording.
    const double elapsedUs = static_cast<double>(clock_.nsecsElapsed()) / 1000.0 * speed_;
    while (hasNext_ && static_cast<double>(next_.time_us) <= elapsedUs) {
        send_(QByteArray(reinterpret_cast<const char *>(next_.datagram.data()),
            static_cast<qsizetype>(next_.datagram.size())));
        ++sent_;
        hasNext_ = reader_->next(next_) == twmp_rec_reader::result::record;
    }
    if (!hasNext_) {
        // The file was checked before; a change under our feet only ends the replay early.
        if (!reader_->error().empty())
            say("replay stopped: " + QByteArray::fromStdString(reader_->error()));
        say("replay done " + QByteArray::number(sent_));
        return;
    }
    // A long pause in the recording is waited out a minute at a time.
    const double waitMs = (static_cast<double>(next_.time_us) - elapsedUs) / speed_ / 1000.0;
    timer_.start(static_cast<int>(std::ceil(std::min(waitMs, 60'000.0))));
}

} // namespace fmcsim
