// The bus: datagram codec, the one UDP socket and the process-wide peer table.
//
// Plain C++ over BSD sockets with no Qt, so that it can be fuzzed and benchmarked alone.
// Everything runs on the main thread and nothing blocks. A failed send or read closes the socket
// and the next tick reopens it; socket failures are also told to the failure handler, if any.
#pragma once

#include <bit>
#include <cstdint>
#include <ctime>

#include <netinet/in.h>

// Every header field, MID and payload word is little-endian on the wire; the packet structure
// holds the wire bytes as they are, which is only right on a little-endian host.
static_assert(
    std::endian::native == std::endian::little, "the bus codec assumes a little-endian host");

inline constexpr std::uint32_t TWMP_PKT_BUFFER_SIZE = 2048;
inline constexpr std::uint32_t TWMP_PKT_MAX_SIZE = 1472;
inline constexpr std::uint32_t TWMP_PKT_HEADER_SIZE = 24;

inline constexpr std::uint32_t TWMP_PROTOCOL_VERSION = 0x00040100;
inline constexpr std::uint32_t TWMP_KIND_MASK = 0xFF000000;
inline constexpr std::uint32_t TWMP_NODE_RCDU = 0x82000000;
inline constexpr std::uint32_t TWMP_NODE_CALLED = 0x01040100;
inline constexpr std::uint32_t TWMP_NODE_STATIC = 0x80040100;

inline constexpr std::uint16_t TWMP_PORT = 2425;
inline constexpr std::uint16_t TWMP_FREE_PORT_FIRST = 59000;
inline constexpr std::uint16_t TWMP_FREE_PORT_LAST = 59999;
inline constexpr const char *TWMP_MULTICAST_GROUP = "239.224.224.1";
inline constexpr std::int64_t TWMP_TARGET_SILENCE_LIMIT = 60;
// Announces add at most this many targets, so a flood of forged senders cannot take the memory
// or the time of every per-target pass; a new sender beyond it is dropped until room is made.
// A target called by hand always gets in: the user can still reach a simulator by its address.
inline constexpr std::uint32_t TWMP_TARGET_LIMIT = 256;
// The receive buffer asked for: a burst of datagrams between two drains waits here, not lost.
inline constexpr int TWMP_RECEIVE_BUFFER_SIZE = 4 * 1024 * 1024;

// At most this many datagrams are read by one tick or drain, so a flooding peer cannot hold the
// main thread; what remains waits in the socket for the next tick or readiness.
inline constexpr std::uint32_t TWMP_TICK_DATAGRAM_LIMIT = 1000;

inline constexpr std::uint32_t TWMP_MID_SUBSCRIBE = 0x01000102;
inline constexpr std::uint32_t TWMP_MID_UNSUBSCRIBE = 0x01000103;
inline constexpr std::uint32_t TWMP_MID_ANNOUNCE = 0x02010101;
inline constexpr std::uint32_t TWMP_MID_KEY = 0x21001F00;
inline constexpr std::uint32_t TWMP_MID_FMC_TYPE = 0x22011F00;
inline constexpr std::uint32_t TWMP_MID_END_OF_LIST = 0x22011801;
inline constexpr std::uint32_t TWMP_MID_MSG_TEXT_FIRST = 0x28021FFA;
inline constexpr std::uint32_t TWMP_MID_LEFT_LINE = 0x28081F00;
inline constexpr std::uint32_t TWMP_MID_RIGHT_LINE = 0x28081F10;
inline constexpr std::uint32_t TWMP_MID_LIGHTS = 0x2B021FFE;
inline constexpr std::uint32_t TWMP_MID_CELL = 0x2B021FFF;

// Payload byte count carried in bits 16 to 23 of a MID (in 32-bit words).
constexpr std::uint32_t twmp_mid_payload_size(std::uint32_t mid)
{
    return (mid >> 14) & 0x3FC;
}
constexpr bool twmp_mid_is_bus_control(std::uint32_t mid)
{
    return (mid & 0xF000FF00) == 0x00000100;
}
constexpr bool twmp_mid_is_fmc(std::uint32_t mid)
{
    return (mid & 0x2000FF00) == 0x20001F00;
}

// One datagram: a 24-byte header and its messages, in a zero-filled buffer of 2048 bytes.
struct twmp_net_pkt_s {
    std::uint32_t type; // node word of the sender
    std::uint8_t reserved[12]; // zero in every packet built here
    std::uint32_t len; // datagram length in bytes, header included
    std::uint32_t count; // number of messages
    std::uint8_t data[TWMP_PKT_BUFFER_SIZE - TWMP_PKT_HEADER_SIZE];
};
static_assert(sizeof(twmp_net_pkt_s) == TWMP_PKT_BUFFER_SIZE);

// One peer: a target found by announce or called by hand, or a static peer.
struct twmp_net_tgt_list_s {
    sockaddr_in addr; // family, port and address in network order, all else zero
    std::int64_t active; // activity time; 0 pins the entry, otherwise it ages out
    std::int64_t heard; // last-heard time
    std::uint32_t flags; // TWMP_TGT_STREAMING
    std::uint32_t type; // node word of the peer
    twmp_net_pkt_s *queue[4]; // unused
    twmp_net_tgt_list_s *next;
};
inline constexpr std::uint32_t TWMP_TGT_STREAMING = 0x1;

// Packet codec.
twmp_net_pkt_s *twmp_pkt_new();
void twmp_pkt_free(twmp_net_pkt_s *pkt);
int twmp_pkt_add(twmp_net_pkt_s *pkt, std::uint32_t mid, const void *payload);
// Whether a datagram of received_size bytes, read into pkt, is worth processing.
bool twmp_pkt_check(const twmp_net_pkt_s *pkt, std::int64_t received_size);
void twmp_pkt_process(const twmp_net_pkt_s *pkt, const sockaddr_in *from);

// The hand-off of every received message to the application while MID delivery is on.
// The payload pointer is valid only during the call.
using twmp_mid_handler = void (*)(
    std::uint32_t mid, const std::uint8_t *payload, const sockaddr_in *from, void *context);
void twmp_net_set_mid_handler(twmp_mid_handler handler, void *context);
void twmp_net_route_mids(bool on);

// Every datagram that passes the receive check, whole, before its messages are dispatched; for
// recording a simulator's stream. The bytes are valid only during the call.
using twmp_datagram_handler = void (*)(
    const std::uint8_t *datagram, std::uint32_t size, const sockaddr_in *from, void *context);
void twmp_net_set_datagram_handler(twmp_datagram_handler handler, void *context);

// Socket failures, told as they happen so the application can log them and show a busy port.
// error_number is the errno of the failed call. port is the peer's port for a send and the bus
// port asked for at open otherwise (0: the free range from 59000 was exhausted). Called on every
// failed attempt, so a port held by another program is reported once a second. Joining a group
// the socket is already a member of is no failure.
//   receive_buffer: the system granted less than TWMP_RECEIVE_BUFFER_SIZE at open (error_number
//     0, or the errno of the request); twmp_net_receive_buffer_size() says what it granted.
//   target_table_full: an announce from a new sender was dropped because the table holds
//     TWMP_TARGET_LIMIT targets (error_number 0, port the sender's); told once until the table
//     has room again.
enum class twmp_net_failure {
    socket,
    bind,
    join,
    send,
    receive,
    receive_buffer,
    target_table_full
};
using twmp_failure_handler
    = void (*)(twmp_net_failure what, int error_number, std::uint32_t port, void *context);
void twmp_net_set_failure_handler(twmp_failure_handler handler, void *context);

// Socket and timing. The tick does nothing until the first open, and again after shutdown.
void twmp_net_open(const char *bind_address, std::uint32_t port, std::uint32_t node_word);
void twmp_net_close();
bool twmp_net_is_open();
std::uint16_t twmp_net_local_port(); // 0 while closed
// The socket's descriptor, -1 while closed: to wait on it (poll) or watch it from an event loop.
// Read it again after every tick, since a failure closes the socket and the tick reopens it.
int twmp_net_descriptor();
// The receive buffer the system granted the open socket, in the bytes that compare with the ask
// (Linux reports twice what it grants, the second half for its bookkeeping); 0 while closed.
int twmp_net_receive_buffer_size();
void twmp_net_join();
void twmp_net_tick();
// Reads, checks and processes the datagrams waiting, at most the tick's bound of them, without
// the tick's reopening and keep-alive: for an event loop that watches the descriptor, which
// stays readable while the bound leaves datagrams behind.
void twmp_net_drain();
// Lowers the per-tick datagram bound (0 restores TWMP_TICK_DATAGRAM_LIMIT); for flood tests.
void twmp_net_set_tick_limit(std::uint32_t limit);
void twmp_net_send(const twmp_net_pkt_s *pkt, std::uint32_t size, const twmp_net_tgt_list_s *peer);
void twmp_net_subscribe(const char *address, std::uint32_t port);
void twmp_net_unsubscribe(const char *address, std::uint32_t port);
// One pass over the target list: subscribes `active` and unsubscribes every other target.
void twmp_net_renew_subscriptions(const twmp_net_tgt_list_s *active);
void twmp_net_send_streaming(const twmp_net_pkt_s *pkt, std::uint32_t kind_filter);
// Closes the socket and forgets every peer and setting, back to the state at process start.
void twmp_net_shutdown();

// Peer table.
twmp_net_tgt_list_s *twmp_tgt_first();
twmp_net_tgt_list_s *twmp_tgt_find(const char *address, std::uint32_t port);
twmp_net_tgt_list_s *twmp_tgt_find_sa(const sockaddr_in *addr);
std::uint32_t twmp_tgt_count();
std::uint32_t twmp_stream_count();
void twmp_tgt_call(const char *address, std::uint32_t port, std::uint32_t node_word);
void twmp_tgt_uncall(const char *address, std::uint32_t port);
void twmp_static_add(const char *address, std::uint32_t port);
void twmp_static_remove(const char *address, std::uint32_t port);
twmp_net_tgt_list_s *twmp_static_first();

// The clock in whole seconds that ages targets and paces reopening and keep-alives.
// Tests replace it; null restores the system clock.
using twmp_clock_fn = std::int64_t (*)();
void twmp_set_clock(twmp_clock_fn clock);
std::int64_t twmp_now();
