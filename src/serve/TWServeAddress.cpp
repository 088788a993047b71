/*
 * Decides from the address alone whether it is local: IPv4, including IPv4 mapped into IPv6,
 * against five networks, and IPv6 by loopback or by its first bytes.
 */
#include "serve/TWServeAddress.h"

#include <QHostAddress>

namespace {

bool isLocalIPv4(quint32 address)
{
    const auto inRange = [address](quint32 network, int prefix) {
        const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        return (address & mask) == network;
    };
    return inRange(0x0A000000, 8) || inRange(0xAC100000, 12) || inRange(0xC0A80000, 16)
        || inRange(0xA9FE0000, 16) || inRange(0x7F000000, 8);
}

} // namespace

bool twserve_is_local_address(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return isLocalIPv4(ipv4);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR ipv6 = address.toIPv6Address();
    // fe80::/10 means a first byte 0xFE and a second byte whose top two bits are 10; fc00::/7
    // covers first bytes 0xFC and 0xFD.
    const bool linkLocal = ipv6[0] == 0xFE && (ipv6[1] & 0xC0) == 0x80;
    const bool uniqueLocal = (ipv6[0] & 0xFE) == 0xFC;
    return address.isLoopback() || linkLocal || uniqueLocal;
}
