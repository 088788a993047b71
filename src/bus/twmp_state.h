// Process-wide bus state shared by the codec, the socket and the peer table.
#pragma once

#include "bus/twmp_net.h"

struct twmp_peer_list {
    twmp_net_tgt_list_s *head = nullptr;
    twmp_net_tgt_list_s *tail = nullptr;
};

struct twmp_state {
    int socket = -1;
    bool opened = false; // the application has opened the bus; only then does the tick reopen
    char bind_address[64] = {};
    std::uint32_t port = 0;
    std::uint32_t node_kind = 0;
    std::int64_t last_open_attempt = 0;
    std::int64_t last_keep_alive = 0;
    std::uint32_t tick_limit = TWMP_TICK_DATAGRAM_LIMIT;
    twmp_peer_list statics;
    twmp_peer_list targets;
    std::uint32_t target_count = 0;
    std::uint32_t stream_count = 0;
    bool table_full_told = false; // the full table was reported and has had no room since
    bool route_mids = false;
    twmp_mid_handler mid_handler = nullptr;
    void *mid_context = nullptr;
    twmp_datagram_handler datagram_handler = nullptr;
    void *datagram_context = nullptr;
    twmp_failure_handler failure_handler = nullptr;
    void *failure_context = nullptr;
    // The one receive buffer. Bytes past the last datagram read are kept zero, so it reads as a
    // fresh zero-filled packet every time.
    twmp_net_pkt_s receive_buffer {};
    std::uint32_t receive_used = 0;
};

twmp_state &twmp_state_get();

// Tells the application's failure handler, if any.
void twmp_report_failure(twmp_net_failure what, int error_number, std::uint32_t port);

// Parses a dotted quad; the all-ones address counts as invalid, like any text that is not one.
bool twmp_parse_address(const char *text, in_addr *out);

// Adds the peer to the list, or refreshes it when it is there (node word, activity, last heard).
// Returns whether a new entry was appended.
bool twmp_peer_add_or_refresh(
    twmp_peer_list &list, const sockaddr_in &addr, std::uint32_t node_word, std::int64_t time);
// An announce: refreshes a known target, or adds the sender while the table has room.
void twmp_tgt_announce(const sockaddr_in &from, std::uint32_t node_word, std::int64_t time);
void twmp_tgt_mark_streaming(const sockaddr_in &from, bool streaming);
void twmp_tgt_age_out(std::int64_t now);
void twmp_peer_list_clear(twmp_peer_list &list);
