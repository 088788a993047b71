// Feeds arbitrary bytes, as a browser's WebSocket message, through the request parser.
#include "serve/TWServeProtocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

volatile qsizetype parsed;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of exactly the bytes, so any read past the end shows.
    const std::unique_ptr<char[]> bytes(new char[size]);
    std::copy_n(reinterpret_cast<const char *>(data), size, bytes.get());
    const auto result = twserve_parse_request(QByteArrayView(bytes.get(), qsizetype(size)));
    if (const auto *request = std::get_if<TWServeRequest>(&result))
        parsed = request->value.size() + request->kind;
    else
        parsed = std::get<QString>(result).size();
    return 0;
}
