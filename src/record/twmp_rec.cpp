/*
 * Writes and reads a recording: a 20-byte header (8-byte magic, 32-bit version, 64-bit start
 * time), then records of a 64-bit time, a 32-bit size and that many datagram bytes. The writer
 * keeps the last time so that records never go back in time. The reader keeps its byte offset for
 * error messages and the last time for the same order check; once it has failed, every next call
 * fails.
 */
#include "record/twmp_rec.h"

#include <bit>
#include <cstring>

// The file's words are little-endian, written and read as they lie in memory.
static_assert(std::endian::native == std::endian::little, "recordings assume a little-endian host");

namespace {

// The word's bytes go out as they lie in memory, which the static_assert makes little-endian.
template<class Word> void put(std::ostream &out, Word word)
{
    out.write(reinterpret_cast<const char *>(&word), sizeof word);
}

// memcpy reads a word from any byte position, aligned or not.
template<class Word> Word word_at(const std::uint8_t *bytes)
{
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

} // namespace

twmp_rec_writer::twmp_rec_writer(std::ostream &out, std::uint64_t start_unix_us)
    : out_(out)
{
    // 8 magic bytes, a 4-byte version and an 8-byte start time: the 20 bytes of
    // TWMP_REC_HEADER_SIZE.
    out_.write(TWMP_REC_MAGIC, sizeof TWMP_REC_MAGIC);
    put(out_, TWMP_REC_VERSION);
    put(out_, start_unix_us);
    out_.flush();
}

bool twmp_rec_writer::write(std::uint64_t time_us, const std::uint8_t *datagram, std::size_t size)
{
    // Equal times pass; since last_time_us_ starts at 0, the first record may have any time; a
    // refused datagram writes nothing.
    if (!datagram || size == 0 || size > TWMP_REC_DATAGRAM_LIMIT || time_us < last_time_us_)
        return false;
    last_time_us_ = time_us;
    put(out_, time_us);
    put(out_, static_cast<std::uint32_t>(size));
    out_.write(reinterpret_cast<const char *>(datagram), static_cast<std::streamsize>(size));
    out_.flush();
    return out_.good();
}

twmp_rec_reader::twmp_rec_reader(std::istream &in)
    : in_(in)
{
    std::uint8_t header[TWMP_REC_HEADER_SIZE];
    std::size_t got = 0;
    const bool complete = read(header, sizeof header, got);
    // The magic is checked before completeness, so a short file of another kind is reported as not
    // a recording rather than as cut short.
    if (got < sizeof TWMP_REC_MAGIC
        || std::memcmp(header, TWMP_REC_MAGIC, sizeof TWMP_REC_MAGIC) != 0) {
        fail("not a bus recording (no RCDUREC header)");
        return;
    }
    if (!complete) {
        fail("the header is cut short");
        return;
    }
    // The version follows the magic at byte 8, the start time at byte 12.
    const auto version = word_at<std::uint32_t>(header + 8);
    if (version != TWMP_REC_VERSION) {
        fail("recording version " + std::to_string(version) + " is not supported (only "
            + std::to_string(TWMP_REC_VERSION) + ")");
        return;
    }
    start_unix_us_ = word_at<std::uint64_t>(header + 12);
}

twmp_rec_reader::result twmp_rec_reader::next(twmp_rec_record &record)
{
    if (!error_.empty())
        return result::error;
    // Kept before reading, so errors name where the record begins, byte 20 for the first.
    const std::uint64_t record_offset = offset_;
    std::uint8_t head[TWMP_REC_RECORD_HEADER_SIZE];
    std::size_t got = 0;
    // No bytes at all is a clean end; 1 to 11 bytes of a record header mean a cut file.
    if (!read(head, sizeof head, got))
        return got == 0
            ? result::end
            : fail("the record at byte " + std::to_string(record_offset) + " is cut short");
    const auto time_us = word_at<std::uint64_t>(head);
    const auto size = word_at<std::uint32_t>(head + 8);
    if (size == 0 || size > TWMP_REC_DATAGRAM_LIMIT)
        return fail("the record at byte " + std::to_string(record_offset) + " claims "
            + std::to_string(size) + " bytes (1 to " + std::to_string(TWMP_REC_DATAGRAM_LIMIT)
            + " allowed)");
    if (time_us < last_time_us_)
        return fail("the record at byte " + std::to_string(record_offset)
            + " arrived before the one before it");
    // The size is checked first, so a broken length never allocates more than one datagram.
    record.datagram.resize(size);
    if (!read(record.datagram.data(), size, got))
        return fail("the record at byte " + std::to_string(record_offset) + " is cut short");
    // Updated only once the whole datagram is read, so a failed record leaves the order check as
    // it was.
    last_time_us_ = time_us;
    record.time_us = time_us;
    return result::record;
}

// Returns error so that callers can return fail(...) directly.
twmp_rec_reader::result twmp_rec_reader::fail(const std::string &what)
{
    error_ = what;
    return result::error;
}

bool twmp_rec_reader::read(void *into, std::size_t size, std::size_t &got)
{
    in_.read(static_cast<char *>(into), static_cast<std::streamsize>(size));
    got = static_cast<std::size_t>(in_.gcount());
    // Partial reads count as well, keeping offset_ at the input's true position.
    offset_ += got;
    return got == size;
}
