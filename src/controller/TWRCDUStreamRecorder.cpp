/*
 * Records datagrams to a file. The constructor opens and truncates the file, writes the header
 * with the wall-clock start time and starts a monotonic clock. Each record() call stamps a
 * datagram with the microseconds since then. A stream failure drops the writer, so ok() turns
 * false and the recording stops for good.
 */
#include "controller/TWRCDUStreamRecorder.h"

#include "controller/Logging.h"

#include <QDateTime>

TWRCDUStreamRecorder::TWRCDUStreamRecorder(const QString &path)
    : m_path(path)
    , m_file(path.toStdString(), std::ios::binary | std::ios::trunc)
{
    if (!m_file) {
        qCWarning(rcduController) << "cannot record to" << path;
        return;
    }
    m_writer = std::make_unique<twmp_rec_writer>(
        m_file, static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 1000);
    m_clock.start();
    qCInfo(rcduController) << "recording the active target's datagrams to" << path;
}

void TWRCDUStreamRecorder::record(const std::uint8_t *datagram, std::uint32_t size)
{
    if (!ok())
        return;
    // Times are relative to the clock started in the constructor, not wall time, so changes to the
    // system clock do not disturb them.
    const auto timeUs = static_cast<std::uint64_t>(m_clock.nsecsElapsed() / 1000);
    // A refused write ends the recording only when the stream has also gone bad. Resetting the
    // writer makes ok() false, so later calls return at once and the warning appears once.
    if (!m_writer->write(timeUs, datagram, size) && !m_writer->good()) {
        qCWarning(rcduController) << "cannot write to" << m_path << "; the recording ends here";
        m_writer.reset();
    }
}
