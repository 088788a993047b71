// The peer table: targets found by announce or called by hand, and static peers.
#include <arpa/inet.h>

#include <new>

#include "bus/twmp_state.h"

namespace {

// Refuses port 0, ports above 16 bits and text that does not parse. The whole structure is zeroed
// first, so every byte outside family, port and address is zero.
bool make_peer_address(const char *address, std::uint32_t port, sockaddr_in *out)
{
    in_addr parsed {};
    if (port == 0 || port > 0xFFFF || !twmp_parse_address(address, &parsed))
        return false;
    *out = sockaddr_in {};
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<std::uint16_t>(port));
    out->sin_addr = parsed;
    return true;
}

// Only port and address are compared; every entry made here is AF_INET, so the family is left out.
bool same_peer(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

twmp_net_tgt_list_s *find_in(const twmp_peer_list &list, const sockaddr_in &addr)
{
    for (twmp_net_tgt_list_s *entry = list.head; entry; entry = entry->next)
        if (same_peer(entry->addr, addr))
            return entry;
    return nullptr;
}

twmp_net_tgt_list_s *find_in(const twmp_peer_list &list, const char *address, std::uint32_t port)
{
    sockaddr_in addr;
    return make_peer_address(address, port, &addr) ? find_in(list, addr) : nullptr;
}

// Unlinks and releases the entry that follows `previous` (the head when previous is null).
void unlink_after(twmp_peer_list &list, twmp_net_tgt_list_s *previous, twmp_net_tgt_list_s *entry)
{
    (previous ? previous->next : list.head) = entry->next;
    // When the removed entry was the tail, its predecessor becomes the tail, which is null once
    // the list is empty.
    if (list.tail == entry)
        list.tail = previous;
    delete entry;
}

// A linear search from the head; an entry that is not in the list is left alone.
void unlink_entry(twmp_peer_list &list, twmp_net_tgt_list_s *entry)
{
    twmp_net_tgt_list_s *previous = nullptr;
    for (twmp_net_tgt_list_s *at = list.head; at; previous = at, at = at->next) {
        if (at == entry) {
            unlink_after(list, previous, at);
            return;
        }
    }
}

// Updates the counters for a target about to be removed.
void count_out(const twmp_net_tgt_list_s &entry)
{
    // Both counters stop at zero instead of wrapping.
    twmp_state &state = twmp_state_get();
    if ((entry.flags & TWMP_TGT_STREAMING) && state.stream_count > 0)
        --state.stream_count;
    if (state.target_count > 0)
        --state.target_count;
    // Dropping below the limit rearms the one-time table-full report, so the next time the table
    // fills it is reported again.
    if (state.target_count < TWMP_TARGET_LIMIT)
        state.table_full_told = false;
}

void remove_target(twmp_net_tgt_list_s *entry)
{
    // The counters are updated before unlinking because unlinking deletes the entry.
    count_out(*entry);
    unlink_entry(twmp_state_get().targets, entry);
}

} // namespace

bool twmp_parse_address(const char *text, in_addr *out)
{
    return text && inet_pton(AF_INET, text, out) == 1 && out->s_addr != INADDR_NONE;
}

bool twmp_peer_add_or_refresh(
    twmp_peer_list &list, const sockaddr_in &addr, std::uint32_t node_word, std::int64_t time)
{
    // A datagram from the unspecified address 0.0.0.0 (a host with only loopback sends such
    // announces) names no peer that could be answered.
    if (addr.sin_family != AF_INET || addr.sin_port == 0 || addr.sin_addr.s_addr == INADDR_NONE
        || addr.sin_addr.s_addr == INADDR_ANY)
        return false;
    // A known peer gets its node word and last-heard time refreshed; an entry pinned with active 0
    // stays pinned, so a target called by hand is never turned into one that ages out.
    if (twmp_net_tgt_list_s *entry = find_in(list, addr)) {
        entry->type = node_word;
        if (entry->active != 0)
            entry->active = time;
        entry->heard = time;
        return false;
    }
    // When allocation fails the peer is dropped without a report, and false keeps the caller from
    // counting it.
    auto *entry = new (std::nothrow) twmp_net_tgt_list_s {};
    if (!entry)
        return false;
    entry->addr.sin_family = AF_INET;
    entry->addr.sin_port = addr.sin_port;
    entry->addr.sin_addr = addr.sin_addr;
    entry->active = time;
    entry->heard = time;
    entry->type = node_word;
    (list.tail ? list.tail->next : list.head) = entry;
    list.tail = entry;
    return true;
}

void twmp_tgt_announce(const sockaddr_in &from, std::uint32_t node_word, std::int64_t time)
{
    twmp_state &state = twmp_state_get();
    // A sender already in the table is refreshed even when the table is full; only new senders are
    // refused at the limit.
    if (state.target_count >= TWMP_TARGET_LIMIT && !find_in(state.targets, from)) {
        if (!state.table_full_told) {
            state.table_full_told = true;
            twmp_report_failure(twmp_net_failure::target_table_full, 0, ntohs(from.sin_port));
        }
        return;
    }
    // The count grows only when a new entry was appended, not on a refresh or a refused address.
    if (twmp_peer_add_or_refresh(state.targets, from, node_word, time))
        ++state.target_count;
}

void twmp_tgt_mark_streaming(const sockaddr_in &from, bool streaming)
{
    twmp_state &state = twmp_state_get();
    twmp_net_tgt_list_s *entry = find_in(state.targets, from);
    // Nothing changes when the flag already matches, so a repeated subscribe cannot count one
    // target twice.
    if (!entry || ((entry->flags & TWMP_TGT_STREAMING) != 0) == streaming)
        return;
    if (streaming) {
        entry->flags |= TWMP_TGT_STREAMING;
        ++state.stream_count;
    } else {
        entry->flags &= ~TWMP_TGT_STREAMING;
        if (state.stream_count > 0)
            --state.stream_count;
    }
}

void twmp_tgt_age_out(std::int64_t now)
{
    // One pass that unlinks as it goes: a full table that falls silent at once costs no more
    // than one walk.
    twmp_peer_list &targets = twmp_state_get().targets;
    twmp_net_tgt_list_s *previous = nullptr;
    twmp_net_tgt_list_s *entry = targets.head;
    while (entry) {
        twmp_net_tgt_list_s *next = entry->next;
        // Pinned entries (active 0) never age out. Example: at now 100, an entry active at 39 is
        // removed, and one active at 40 stays.
        if (entry->active != 0 && entry->active < now - TWMP_TARGET_SILENCE_LIMIT) {
            count_out(*entry);
            // previous stays where it is after a removal, so it always points to the last entry
            // kept.
            unlink_after(targets, previous, entry);
        } else {
            previous = entry;
        }
        entry = next;
    }
}

void twmp_peer_list_clear(twmp_peer_list &list)
{
    // Every entry is freed; the counters in the state are not touched here.
    while (list.head) {
        twmp_net_tgt_list_s *next = list.head->next;
        delete list.head;
        list.head = next;
    }
    list.tail = nullptr;
}

twmp_net_tgt_list_s *twmp_tgt_first()
{
    return twmp_state_get().targets.head;
}

twmp_net_tgt_list_s *twmp_tgt_find(const char *address, std::uint32_t port)
{
    return find_in(twmp_state_get().targets, address, port);
}

twmp_net_tgt_list_s *twmp_tgt_find_sa(const sockaddr_in *addr)
{
    // Every entry is AF_INET, so the family only has to match that.
    return addr && addr->sin_family == AF_INET ? find_in(twmp_state_get().targets, *addr) : nullptr;
}

std::uint32_t twmp_tgt_count()
{
    return twmp_state_get().target_count;
}

std::uint32_t twmp_stream_count()
{
    return twmp_state_get().stream_count;
}

void twmp_tgt_call(const char *address, std::uint32_t port, std::uint32_t node_word)
{
    sockaddr_in addr;
    twmp_state &state = twmp_state_get();
    // Time 0 pins the entry. No limit is checked, so calls can raise target_count past
    // TWMP_TARGET_LIMIT.
    if (make_peer_address(address, port, &addr)
        && twmp_peer_add_or_refresh(state.targets, addr, node_word, 0))
        ++state.target_count;
}

void twmp_tgt_uncall(const char *address, std::uint32_t port)
{
    if (twmp_net_tgt_list_s *entry = twmp_tgt_find(address, port))
        remove_target(entry);
}

void twmp_static_add(const char *address, std::uint32_t port)
{
    sockaddr_in addr;
    // Static peers are pinned with time 0 and live in their own list, so they count toward neither
    // counter.
    if (make_peer_address(address, port, &addr))
        twmp_peer_add_or_refresh(twmp_state_get().statics, addr, TWMP_NODE_STATIC, 0);
}

void twmp_static_remove(const char *address, std::uint32_t port)
{
    twmp_peer_list &statics = twmp_state_get().statics;
    // Only the static list changes; no counter is touched.
    if (twmp_net_tgt_list_s *entry = find_in(statics, address, port))
        unlink_entry(statics, entry);
}

twmp_net_tgt_list_s *twmp_static_first()
{
    return twmp_state_get().statics.head;
}
