// Feeds arbitrary bytes to the recording reader as a whole file and reads it to its end or its
// first error, touching every byte of every datagram it hands back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "record/twmp_rec.h"

namespace {

volatile std::uint32_t byte_sum;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream file(std::string(reinterpret_cast<const char *>(data), size));
    twmp_rec_reader reader(file);
    twmp_rec_record record;
    twmp_rec_reader::result result;
    while ((result = reader.next(record)) == twmp_rec_reader::result::record) {
        std::uint32_t sum = 0;
        for (const std::uint8_t byte : record.datagram)
            sum += byte;
        byte_sum = byte_sum + sum;
    }
    // A broken file always says why; a good one never does.
    if ((result == twmp_rec_reader::result::error) == reader.error().empty())
        __builtin_trap();
    return 0;
}
