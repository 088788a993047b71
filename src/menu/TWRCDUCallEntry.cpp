/*
 * Converts the CALL page's text into an IPv4 address in network order and a port, and turns them
 * back into the text that the bus calls take.
 */
#include "menu/TWRCDUCallEntry.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <string>

namespace TWRCDUCallEntry {

std::optional<std::uint32_t> parseAddress(const char *text)
{
    in_addr address {};
    // inet_aton returns 0 for text that does not parse; the all-ones result is refused on its own,
    // since it equals INADDR_NONE.
    if (!text || inet_aton(text, &address) == 0 || address.s_addr == INADDR_NONE)
        return std::nullopt;
    return address.s_addr;
}

std::optional<std::uint32_t> parsePort(const char *text)
{
    if (!text)
        return std::nullopt;
    // strtoll saturates on overflow, so a long run of digits stays out of range.
    const long long number = std::strtoll(text, nullptr, 10);
    // For example, "80x" reads as 80 and passes, while "x" reads as 0 and is refused.
    if (number < 1 || number > 65535)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

std::string addressText(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    const in_addr inAddress {address};
    inet_ntop(AF_INET, &inAddress, text, sizeof text);
    return text;
}

std::string targetText(std::uint32_t address, std::uint32_t port)
{
    return addressText(address) + ':' + std::to_string(port);
}

} // namespace TWRCDUCallEntry
