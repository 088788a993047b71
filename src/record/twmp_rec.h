// Recordings of the bus: every datagram from one simulator with its arrival time, for bug
// reports, demos and replaying a real stream offline (docs/recording.md gives the file format).
//
// Plain C++ with no Qt, so that the application and the simulator stand-in share it without
// either linking the other's bus code, and so that the reader can be fuzzed alone. A recording
// comes from outside: the reader trusts none of it, holds one datagram at a time and never
// reads past what the file holds.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

inline constexpr char TWMP_REC_MAGIC[8] = {'R', 'C', 'D', 'U', 'R', 'E', 'C', '\n'};
inline constexpr std::uint32_t TWMP_REC_VERSION = 1;
inline constexpr std::uint32_t TWMP_REC_HEADER_SIZE = 20;
inline constexpr std::uint32_t TWMP_REC_RECORD_HEADER_SIZE = 12;
// No datagram on the bus is larger.
inline constexpr std::uint32_t TWMP_REC_DATAGRAM_LIMIT = 1472;

// One recorded datagram: its arrival in microseconds after the recording began.
struct twmp_rec_record {
    std::uint64_t time_us = 0;
    std::vector<std::uint8_t> datagram;
};

// Writes the header at once and then one record per datagram, each flushed as it is written,
// so that a recording cut off by a crash keeps everything before the cut.
class twmp_rec_writer {
public:
    // start_unix_us: the wall-clock time at which the recording begins, kept for the reader.
    twmp_rec_writer(std::ostream &out, std::uint64_t start_unix_us);
    // Refuses an empty datagram, one above the limit and a time before the previous record's.
    bool write(std::uint64_t time_us, const std::uint8_t *datagram, std::size_t size);
    bool good() const { return out_.good(); }

private:
    std::ostream &out_;
    std::uint64_t last_time_us_ = 0;
};

// Reads a recording record by record and says exactly what is wrong with a broken one.
class twmp_rec_reader {
public:
    enum class result {
        record, // `next` filled the record
        end, // the file ended cleanly after the last record
        error // the file is not a good recording: see error()
    };

    // Reads and checks the header; a bad one makes every `next` an error.
    explicit twmp_rec_reader(std::istream &in);
    result next(twmp_rec_record &record);
    std::uint64_t start_unix_us() const { return start_unix_us_; }
    // What is wrong, with the byte offset where it was found; empty while nothing is.
    const std::string &error() const { return error_; }

private:
    result fail(const std::string &what);
    // Reads exactly size bytes; false at the end of the input, with the bytes read counted.
    bool read(void *into, std::size_t size, std::size_t &got);

    std::istream &in_;
    std::uint64_t offset_ = 0;
    std::uint64_t start_unix_us_ = 0;
    std::uint64_t last_time_us_ = 0;
    std::string error_;
};
