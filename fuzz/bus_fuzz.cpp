// Feeds arbitrary bytes, as one received datagram, through the receive check, the message walk
// and the dispatch to the peer table and the application.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bus/twmp_net.h"

namespace {

volatile std::uint32_t payload_sum;

// Touches every payload byte the bus hands over, so a read past the datagram shows.
void consume(std::uint32_t mid, const std::uint8_t *payload, const sockaddr_in *, void *)
{
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < twmp_mid_payload_size(mid); ++i)
        sum += payload[i];
    payload_sum = payload_sum + sum;
}

sockaddr_in sender(std::uint8_t choice)
{
    sockaddr_in from {};
    from.sin_family = AF_INET;
    from.sin_port = htons(static_cast<std::uint16_t>(40000 + (choice & 3)));
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return from;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool routed = [] {
        twmp_net_set_mid_handler(&consume, nullptr);
        twmp_net_route_mids(true);
        return true;
    }();
    (void)routed;

    twmp_net_pkt_s *pkt = twmp_pkt_new();
    if (!pkt)
        return 0;
    // The read stops at the packet limit; a longer datagram counts as one byte over it, as the
    // receive path reports a cut read.
    std::memcpy(pkt, data, size < TWMP_PKT_MAX_SIZE ? size : TWMP_PKT_MAX_SIZE);
    const std::size_t received = size <= TWMP_PKT_MAX_SIZE ? size : TWMP_PKT_MAX_SIZE + 1;
    if (twmp_pkt_check(pkt, static_cast<std::int64_t>(received))) {
        const sockaddr_in from = sender(size > 0 ? data[size - 1] : 0);
        twmp_pkt_process(pkt, &from);
    }
    twmp_pkt_free(pkt);
    return 0;
}
