// Building, checking and walking bus datagrams.
#include <cstdlib>
#include <cstring>
#include <new>

#include "bus/twmp_state.h"

namespace {

// Copies the four bytes instead of casting, so a MID at any offset reads without an alignment
// need; the value is in host order, which the header's assertion makes little-endian.
std::uint32_t read_word(const std::uint8_t *at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void announce_sender(const sockaddr_in *from, std::uint32_t node_word)
{
    twmp_tgt_announce(*from, node_word, twmp_now());
}

// Control MIDs first update the peer table from the sender's address; then every message, control
// ones included, goes to the application's handler, but only while MID delivery is on and a
// handler is set.
void dispatch(
    std::uint32_t mid, const std::uint8_t *payload, const sockaddr_in *from, std::uint32_t type)
{
    switch (mid) {
    case TWMP_MID_SUBSCRIBE:
        twmp_tgt_mark_streaming(*from, true);
        break;
    case TWMP_MID_UNSUBSCRIBE:
        twmp_tgt_mark_streaming(*from, false);
        break;
    case TWMP_MID_ANNOUNCE:
        announce_sender(from, type);
        break;
    default:
        break;
    }
    const twmp_state &state = twmp_state_get();
    if (state.route_mids && state.mid_handler)
        state.mid_handler(mid, payload, from, state.mid_context);
}

void walk_messages(const twmp_net_pkt_s *pkt, const sockaddr_in *from)
{
    // A length outside the header and the packet limit has no message list to walk.
    if (pkt->count == 0 || pkt->len < TWMP_PKT_HEADER_SIZE || pkt->len > TWMP_PKT_MAX_SIZE)
        return;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(pkt);
    std::uint32_t offset = TWMP_PKT_HEADER_SIZE;
    std::uint32_t remaining = pkt->len - TWMP_PKT_HEADER_SIZE;
    // Messages are counted from 1. The walk ends after the end-of-list MID or the message that
    // reaches pkt->count, or sooner when the bytes left cannot hold a MID or its payload. Example:
    // len 32, count 1, a MID with 4 payload bytes leaves 8, then 4, then 0 bytes; it is dispatched
    // and the walk ends.
    for (std::uint32_t number = 1;; ++number) {
        if (remaining < 4)
            return;
        const std::uint32_t mid = read_word(bytes + offset);
        remaining -= 4;
        const std::uint32_t payload_size = twmp_mid_payload_size(mid);
        if (payload_size > remaining)
            return;
        remaining -= payload_size;
        dispatch(mid, bytes + offset + 4, from, pkt->type);
        if (mid == TWMP_MID_END_OF_LIST || number == pkt->count)
            return;
        offset += 4 + payload_size;
    }
}

} // namespace

// calloc zero-fills the whole buffer, so the reserved bytes, the count and the unused data start
// at zero; null is returned when allocation fails.
twmp_net_pkt_s *twmp_pkt_new()
{
    auto *pkt = static_cast<twmp_net_pkt_s *>(std::calloc(1, sizeof(twmp_net_pkt_s)));
    if (!pkt)
        return nullptr;
    pkt->type = TWMP_PROTOCOL_VERSION | twmp_state_get().node_kind;
    pkt->len = TWMP_PKT_HEADER_SIZE;
    return pkt;
}

void twmp_pkt_free(twmp_net_pkt_s *pkt)
{
    std::free(pkt);
}

int twmp_pkt_add(twmp_net_pkt_s *pkt, std::uint32_t mid, const void *payload)
{
    if (!pkt)
        return 0;
    const std::uint32_t payload_size = twmp_mid_payload_size(mid);
    // The room test subtracts from the limit instead of adding to len, so no sum can wrap.
    // Example: at len 1464, a MID with a 4-byte payload needs 8 bytes and exactly fits, leaving
    // len 1472.
    if (pkt->len < TWMP_PKT_HEADER_SIZE || pkt->len > TWMP_PKT_MAX_SIZE
        || 4 + payload_size > TWMP_PKT_MAX_SIZE - pkt->len)
        return 0;
    if (payload_size > 0 && !payload)
        return 0;
    auto *at = reinterpret_cast<std::uint8_t *>(pkt) + pkt->len;
    std::memcpy(at, &mid, sizeof mid);
    if (payload_size > 0)
        std::memcpy(at + 4, payload, payload_size);
    pkt->len += 4 + payload_size;
    pkt->count += 1;
    return 1;
}

bool twmp_pkt_check(const twmp_net_pkt_s *pkt, std::int64_t received_size)
{
    if (!pkt || received_size < 1 || received_size > TWMP_PKT_MAX_SIZE)
        return false;
    // Short forms, with a type below 0x100, pass at any size from 1 to 1472 bytes; every other
    // datagram must be exactly as long as its header says.
    return pkt->type < 0x100 || received_size == pkt->len;
}

void twmp_pkt_process(const twmp_net_pkt_s *pkt, const sockaddr_in *from)
{
    if (!pkt || !from)
        return;
    if (pkt->type < 0x100) {
        // Short form: the only one understood announces the sender, node word at offset 4.
        if (pkt->type == 1)
            announce_sender(from, read_word(pkt->reserved));
        return;
    }
    if (pkt->type >= 0x40000)
        walk_messages(pkt, from);
}
