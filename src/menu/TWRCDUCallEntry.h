#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The address and port typed on the CALL page, or read back from the settings.
namespace TWRCDUCallEntry {

// A dotted IPv4 address in the classic forms ("10.1.2.3", "10.66051", hexadecimal and octal
// parts), anything after a blank ignored; in network order. The all-ones address is refused
// like text that does not parse, as no target can have it.
std::optional<std::uint32_t> parseAddress(const char *text);

// The leading decimal number, after blanks and an optional sign; text without digits reads as
// 0. Only 1 to 65535 is a port.
std::optional<std::uint32_t> parsePort(const char *text);

// The dotted quad of an address in network order.
std::string addressText(std::uint32_t address);

// How a target is handed to the controller: "address:port", the address as a dotted quad (in
// network order here), the port in decimal.
std::string targetText(std::uint32_t address, std::uint32_t port);

} // namespace TWRCDUCallEntry
