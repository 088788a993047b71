// The recording format: what the writer writes the reader gives back, and every kind of broken
// file is refused with its reason and offset.
#include "record/twmp_rec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

// Pulls records until next stops returning one. It then calls next once more to check that the end
// or the failure sticks, and returns the reader's error text, which is empty after a clean end.
std::vector<twmp_rec_record> readAll(const std::string &bytes, std::string &error)
{
    std::istringstream in(bytes);
    twmp_rec_reader reader(in);
    std::vector<twmp_rec_record> records;
    twmp_rec_record record;
    while (reader.next(record) == twmp_rec_reader::result::record)
        records.push_back(record);
    // Once at the end or broken, it stays so.
    EXPECT_NE(reader.next(record), twmp_rec_reader::result::record);
    error = reader.error();
    return records;
}

// Builds a recording in memory with a fixed start time and expects every write to succeed, so a
// table entry the writer would refuse fails the test here.
std::string recording(const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> &items)
{
    std::ostringstream out;
    twmp_rec_writer writer(out, 1'765'500'000'000'000);
    for (const auto &[time, datagram] : items)
        EXPECT_TRUE(writer.write(time, datagram.data(), datagram.size()));
    return out.str();
}

TEST(Recording, WhatIsWrittenIsReadBack)
{
    const std::vector<std::uint8_t> announce(32, 0x11);
    const std::vector<std::uint8_t> largest(TWMP_REC_DATAGRAM_LIMIT, 0x22);
    const std::string bytes = recording({{0, announce}, {1500, largest}, {1500, {7}}});
    // Header 20 bytes, then a 12-byte head per record plus its datagram: 20 + 36 + 32 + 1472 + 1,
    // which also pins the datagram limit at 1472 bytes.
    ASSERT_EQ(bytes.size(), 20u + 3 * 12 + 32 + 1472 + 1);
    EXPECT_EQ(bytes.substr(0, 8), "RCDUREC\n");

    std::istringstream in(bytes);
    twmp_rec_reader reader(in);
    // The start time is available from a fresh reader before any call to next.
    EXPECT_EQ(reader.start_unix_us(), 1'765'500'000'000'000u);
    std::string error;
    const std::vector<twmp_rec_record> records = readAll(bytes, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].datagram, announce);
    EXPECT_EQ(records[1].time_us, 1500u);
    EXPECT_EQ(records[1].datagram, largest);
    EXPECT_EQ(records[2].datagram, std::vector<std::uint8_t> {7});
}

TEST(Recording, TheWriterRefusesWhatNoReaderWouldTake)
{
    std::ostringstream out;
    twmp_rec_writer writer(out, 0);
    const std::vector<std::uint8_t> datagram(TWMP_REC_DATAGRAM_LIMIT + 1, 0);
    // A zero-length datagram and one over the limit are both refused and leave no bytes behind, as
    // the size check below shows.
    EXPECT_FALSE(writer.write(0, datagram.data(), 0));
    EXPECT_FALSE(writer.write(0, datagram.data(), datagram.size()));
    EXPECT_TRUE(writer.write(10, datagram.data(), 4));
    // Equal times are accepted (the 1500, 1500 pair above), but a smaller one is not.
    EXPECT_FALSE(writer.write(9, datagram.data(), 4)) << "time never goes back";
    EXPECT_EQ(out.str().size(), 20u + 12 + 4);
}

TEST(Recording, BrokenFilesAreRefusedWithTheirReason)
{
    const std::string good = recording({{0, std::vector<std::uint8_t>(32, 1)}, {5, {2, 3}}});
    // Copies the good recording and overwrites four bytes at the offset with the word in host byte
    // order.
    const auto withWord = [&](std::size_t offset, std::uint32_t word) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &word, sizeof word);
        return bytes;
    };
    // Good layout: header at 0, first record at 20 (time then a length word at +8) with 32 bytes,
    // second record at 64 with 2 bytes, 78 bytes in all; cutting 7 bytes leaves part of the second
    // head, and a time of 9 in the first record puts the second one (time 5) before it.
    const struct {
        const char *what;
        std::string bytes;
        std::size_t records;
        const char *error;
    } cases[] = {
        {"empty file", "", 0, "not a bus recording"},
        {"another format", "GIF89a" + good.substr(6), 0, "not a bus recording"},
        {"header cut short", good.substr(0, 12), 0, "the header is cut short"},
        {"another version", withWord(8, 2), 0, "recording version 2 is not supported"},
        {"length 0", withWord(20 + 8, 0), 0, "record at byte 20 claims 0 bytes"},
        {"length above the limit", withWord(20 + 8, 0xFFFFFFFF), 0, "claims 4294967295 bytes"},
        {"record head cut short", good.substr(0, good.size() - 2 - 5), 1,
            "record at byte 64 is cut short"},
        {"datagram cut short", good.substr(0, good.size() - 1), 1,
            "record at byte 64 is cut short"},
        {"two records at the same time", withWord(64, 0), 2, ""},
        {"time before the previous", withWord(20, 9), 1, "arrived before the one before it"},
    };
    // The find check alone would pass an expected "" against any error, so the emptiness check is
    // what makes the equal-times case demand a clean read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(readAll(c.bytes, error).size(), c.records);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.empty(), std::string(c.error).empty());
    }
}

} // namespace
