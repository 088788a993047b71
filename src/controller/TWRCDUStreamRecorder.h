#pragma once

#include "record/twmp_rec.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <fstream>
#include <memory>

// Writes the active simulator's datagrams, with their arrival times, to a recording file
// (docs/recording.md), for bug reports, demos and replaying with fmc-sim --replay.
class TWRCDUStreamRecorder {
public:
    // Opens (and empties) the file and writes its header; ok() says whether that worked.
    explicit TWRCDUStreamRecorder(const QString &path);
    bool ok() const { return m_writer && m_writer->good(); }
    // Adds one datagram as arriving now. A failed write is logged once and ends the recording.
    void record(const std::uint8_t *datagram, std::uint32_t size);

private:
    QString m_path;
    std::ofstream m_file;
    std::unique_ptr<twmp_rec_writer> m_writer;
    QElapsedTimer m_clock;
};
