// Feeds arbitrary bytes, as a downloaded report, through every METAR decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "menu/metar/TWSKYMETARDecoders.h"

namespace {

volatile float decoded;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Exactly the bytes and their terminator, so any read past the end shows.
    const std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';

    float sum = static_cast<float>(TWSKYMETARDecoders::temperatureForMETARText(text.get()));
    sum += static_cast<float>(TWSKYMETARDecoders::windSpeedForMETARText(text.get()));
    sum += static_cast<float>(TWSKYMETARDecoders::windDirForMETARText(text.get()));
    sum += TWSKYMETARDecoders::altimeterForMETARText(text.get());
    sum += TWSKYMETARDecoders::qnhForMETARText(text.get());
    decoded = sum;
    return 0;
}
