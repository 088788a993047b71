#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The menu FMC's remembered settings in the application's QSettings, each written through at
// once.
namespace TWRCDUMenuSettings {

// The address to call in network order; nothing when none is stored or it does not parse.
std::optional<std::uint32_t> callAddress();
void storeCallAddress(std::uint32_t address);

// The port to call; nothing when none is stored or it is not 1 to 65535.
std::optional<std::uint32_t> callPort();
void storeCallPort(std::uint32_t port);

// The target the user chose last, chosen again by itself when it announces: the kind byte of its
// node word and its host in network order. The port is left out on purpose: a simulator that
// restarts takes whatever port is free.
struct LastTarget {
    std::uint32_t kind;
    std::uint32_t address;
};
std::optional<LastTarget> lastTarget();
void storeLastTarget(const LastTarget &target);

// Whether the last target is chosen again by itself; on unless the user turned it off.
bool autoSelect();
void storeAutoSelect(bool on);

// The METAR airport; empty unless the stored text has exactly four characters.
QString metarIcao();
// The empty text is stored too: it forgets the airport.
void storeMetarIcao(const QString &icao);

} // namespace TWRCDUMenuSettings
