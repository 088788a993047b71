// The one UDP socket of the program: opening, receiving, sending and the periodic tick.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "bus/twmp_state.h"

namespace {

std::int64_t system_clock_seconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

twmp_clock_fn current_clock = system_clock_seconds;

void join_group(int socket)
{
    ip_mreq request {};
    inet_pton(AF_INET, TWMP_MULTICAST_GROUP, &request.imr_multiaddr);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    // The membership usually exists already (EADDRINUSE); anything else is only worth telling.
    if (setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0
        && errno != EADDRINUSE)
        twmp_report_failure(twmp_net_failure::join, errno, twmp_state_get().port);
}

int granted_receive_buffer(int socket)
{
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
#ifdef __linux__
    size /= 2;
#endif
    return size;
}

// Asks for a receive buffer that holds a burst between two drains. An ordinary user is capped
// by the system's limit (net.core.rmem_max on Linux); a privileged one may go past it.
void ask_receive_buffer(int socket)
{
    const int asked = TWMP_RECEIVE_BUFFER_SIZE;
    int error_number = 0;
#ifdef SO_RCVBUFFORCE
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof asked) != 0)
#endif
        if (setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked) != 0)
            error_number = errno;
    if (granted_receive_buffer(socket) < asked)
        twmp_report_failure(twmp_net_failure::receive_buffer, error_number, twmp_state_get().port);
}

bool bind_port(int socket, in_addr address, std::uint32_t port)
{
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    return bind(socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0;
}

bool bind_first_free_port(int socket, in_addr address)
{
    for (std::uint32_t port = TWMP_FREE_PORT_FIRST; port <= TWMP_FREE_PORT_LAST; ++port)
        if (bind_port(socket, address, port))
            return true;
    return false;
}

enum class Receive {
    Processed,
    Rejected,
    Nothing
};

// Reads one datagram into the receive buffer and returns its byte count; nothing when nothing is
// waiting or on a read error, which closes the socket. A datagram longer than the packet limit is
// cut by the read and counts as TWMP_PKT_MAX_SIZE + 1, so the check refuses it.
std::optional<std::int64_t> read_datagram(twmp_state &state, sockaddr_in &from)
{
    iovec part {&state.receive_buffer, TWMP_PKT_MAX_SIZE};
    msghdr message {};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // A non-blocking read is the zero-timeout poll and the read in one system call.
    const ssize_t received = recvmsg(state.socket, &message, MSG_DONTWAIT);
    if (received < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            twmp_report_failure(twmp_net_failure::receive, errno, state.port);
            twmp_net_close();
        }
        return std::nullopt;
    }
    // Keep the bytes past this datagram zero, as in a fresh buffer: the short form reads the
    // word at offset 4 even when the datagram ends before it.
    auto *bytes = reinterpret_cast<std::uint8_t *>(&state.receive_buffer);
    const auto size = static_cast<std::uint32_t>(received);
    if (state.receive_used > size)
        std::memset(bytes + size, 0, state.receive_used - size);
    state.receive_used = size;
    if (message.msg_flags & MSG_TRUNC)
        return TWMP_PKT_MAX_SIZE + 1;
    return received;
}

// Reads, checks and processes one datagram.
Receive receive_one()
{
    twmp_state &state = twmp_state_get();
    if (state.socket < 0)
        return Receive::Nothing;
    sockaddr_in from {};
    const std::optional<std::int64_t> received = read_datagram(state, from);
    if (!received)
        return Receive::Nothing;
    if (!twmp_pkt_check(&state.receive_buffer, *received))
        return Receive::Rejected;
    if (state.datagram_handler)
        state.datagram_handler(reinterpret_cast<const std::uint8_t *>(&state.receive_buffer),
            static_cast<std::uint32_t>(*received), &from, state.datagram_context);
    twmp_pkt_process(&state.receive_buffer, &from);
    return Receive::Processed;
}

void send_to_list(const twmp_net_pkt_s *pkt, const twmp_peer_list &list)
{
    for (const twmp_net_tgt_list_s *entry = list.head; entry; entry = entry->next)
        twmp_net_send(pkt, pkt->len, entry);
}

void send_keep_alive()
{
    twmp_net_pkt_s *pkt = twmp_pkt_new();
    if (!pkt)
        return;
    const std::uint32_t own_node_word = pkt->type;
    if (twmp_pkt_add(pkt, TWMP_MID_ANNOUNCE, &own_node_word)) {
        const twmp_state &state = twmp_state_get();
        send_to_list(pkt, state.statics);
        send_to_list(pkt, state.targets);
    }
    twmp_pkt_free(pkt);
}

// A packet of this program holding one message without payload; null when out of memory.
twmp_net_pkt_s *single_mid_packet(std::uint32_t mid)
{
    twmp_net_pkt_s *pkt = twmp_pkt_new();
    if (pkt && !twmp_pkt_add(pkt, mid, nullptr)) {
        twmp_pkt_free(pkt);
        return nullptr;
    }
    return pkt;
}

void send_single_mid(const char *address, std::uint32_t port, std::uint32_t mid)
{
    if (!twmp_net_is_open())
        return;
    const twmp_net_tgt_list_s *target = twmp_tgt_find(address, port);
    if (!target)
        return;
    twmp_net_pkt_s *pkt = single_mid_packet(mid);
    twmp_net_send(pkt, pkt ? pkt->len : 0, target);
    twmp_pkt_free(pkt);
}

} // namespace

void twmp_report_failure(twmp_net_failure what, int error_number, std::uint32_t port)
{
    const twmp_state &state = twmp_state_get();
    if (state.failure_handler)
        state.failure_handler(what, error_number, port, state.failure_context);
}

twmp_state &twmp_state_get()
{
    static twmp_state state;
    return state;
}

void twmp_set_clock(twmp_clock_fn clock)
{
    current_clock = clock ? clock : system_clock_seconds;
}

std::int64_t twmp_now()
{
    return current_clock();
}

void twmp_net_open(const char *bind_address, std::uint32_t port, std::uint32_t node_word)
{
    twmp_state &state = twmp_state_get();
    if (state.socket >= 0)
        return;
    state.opened = true;
    state.node_kind = node_word & TWMP_KIND_MASK;
    state.port = port;
    if (bind_address != state.bind_address) {
        const char *text = bind_address ? bind_address : "0.0.0.0";
        std::strncpy(state.bind_address, text, sizeof state.bind_address - 1);
        state.bind_address[sizeof state.bind_address - 1] = '\0';
    }
    const std::int64_t now = twmp_now();
    if (now == state.last_open_attempt)
        return;
    state.last_open_attempt = now;

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        twmp_report_failure(twmp_net_failure::socket, errno, port);
        return;
    }
    in_addr address {};
    if (!twmp_parse_address(state.bind_address, &address))
        address.s_addr = htonl(INADDR_ANY);
    const bool bound = port != 0 ? port <= 0xFFFF && bind_port(fd, address, port)
                                 : bind_first_free_port(fd, address);
    if (!bound) {
        // A port beyond 16 bits cannot be bound at all.
        const int error_number = port <= 0xFFFF ? errno : EINVAL;
        close(fd);
        twmp_report_failure(twmp_net_failure::bind, error_number, port);
        return;
    }
    state.socket = fd;
    ask_receive_buffer(fd);
    if (port != 0)
        join_group(fd);
}

void twmp_net_close()
{
    twmp_state &state = twmp_state_get();
    if (state.socket >= 0)
        close(state.socket);
    state.socket = -1;
}

bool twmp_net_is_open()
{
    return twmp_state_get().socket >= 0;
}

std::uint16_t twmp_net_local_port()
{
    const twmp_state &state = twmp_state_get();
    sockaddr_in local {};
    socklen_t size = sizeof local;
    if (state.socket < 0
        || getsockname(state.socket, reinterpret_cast<sockaddr *>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

int twmp_net_descriptor()
{
    return twmp_state_get().socket;
}

int twmp_net_receive_buffer_size()
{
    const int socket = twmp_state_get().socket;
    return socket >= 0 ? granted_receive_buffer(socket) : 0;
}

void twmp_net_join()
{
    const twmp_state &state = twmp_state_get();
    if (state.socket >= 0)
        join_group(state.socket);
}

void twmp_net_set_tick_limit(std::uint32_t limit)
{
    twmp_state_get().tick_limit = limit != 0 ? limit : TWMP_TICK_DATAGRAM_LIMIT;
}

void twmp_net_tick()
{
    twmp_state &state = twmp_state_get();
    if (!state.opened)
        return;
    twmp_net_open(state.bind_address, state.port, state.node_kind);
    twmp_net_drain();
    const std::int64_t now = twmp_now();
    if (now > state.last_keep_alive) {
        send_keep_alive();
        twmp_tgt_age_out(now);
        state.last_keep_alive = now;
    }
}

void twmp_net_drain()
{
    const twmp_state &state = twmp_state_get();
    // A rejected datagram is dropped and reading goes on, so junk from one peer cannot slow the
    // stream of another; the bound counts the junk too.
    for (std::uint32_t read = 0; read < state.tick_limit; ++read)
        if (receive_one() == Receive::Nothing)
            return;
}

void twmp_net_send(const twmp_net_pkt_s *pkt, std::uint32_t size, const twmp_net_tgt_list_s *peer)
{
    const twmp_state &state = twmp_state_get();
    // No datagram is larger than the packet limit; a larger count would read past the buffer.
    if (state.socket < 0 || !pkt || !peer || size == 0 || size > TWMP_PKT_MAX_SIZE)
        return;
    const ssize_t sent = sendto(state.socket, pkt, size, 0,
        reinterpret_cast<const sockaddr *>(&peer->addr), sizeof peer->addr);
    if (sent != static_cast<ssize_t>(size)) {
        // A short send sets no errno of its own.
        twmp_report_failure(
            twmp_net_failure::send, sent < 0 ? errno : EMSGSIZE, ntohs(peer->addr.sin_port));
        twmp_net_close();
    }
}

void twmp_net_subscribe(const char *address, std::uint32_t port)
{
    send_single_mid(address, port, TWMP_MID_SUBSCRIBE);
}

void twmp_net_unsubscribe(const char *address, std::uint32_t port)
{
    send_single_mid(address, port, TWMP_MID_UNSUBSCRIBE);
}

void twmp_net_renew_subscriptions(const twmp_net_tgt_list_s *active)
{
    if (!twmp_net_is_open())
        return;
    // The entries are at hand: no target is looked up again by its text.
    twmp_net_pkt_s *subscribe = single_mid_packet(TWMP_MID_SUBSCRIBE);
    twmp_net_pkt_s *unsubscribe = single_mid_packet(TWMP_MID_UNSUBSCRIBE);
    if (subscribe && unsubscribe)
        for (const twmp_net_tgt_list_s *entry = twmp_tgt_first(); entry; entry = entry->next) {
            const twmp_net_pkt_s *pkt = entry == active ? subscribe : unsubscribe;
            twmp_net_send(pkt, pkt->len, entry);
        }
    twmp_pkt_free(subscribe);
    twmp_pkt_free(unsubscribe);
}

void twmp_net_send_streaming(const twmp_net_pkt_s *pkt, std::uint32_t kind_filter)
{
    if (!pkt)
        return;
    for (const twmp_net_tgt_list_s *entry = twmp_tgt_first(); entry; entry = entry->next)
        if ((entry->flags & TWMP_TGT_STREAMING)
            && (kind_filter == 0 || (entry->type & TWMP_KIND_MASK) == kind_filter))
            twmp_net_send(pkt, pkt->len, entry);
}

void twmp_net_set_mid_handler(twmp_mid_handler handler, void *context)
{
    twmp_state &state = twmp_state_get();
    state.mid_handler = handler;
    state.mid_context = context;
}

void twmp_net_set_datagram_handler(twmp_datagram_handler handler, void *context)
{
    twmp_state &state = twmp_state_get();
    state.datagram_handler = handler;
    state.datagram_context = context;
}

void twmp_net_set_failure_handler(twmp_failure_handler handler, void *context)
{
    twmp_state &state = twmp_state_get();
    state.failure_handler = handler;
    state.failure_context = context;
}

void twmp_net_route_mids(bool on)
{
    twmp_state_get().route_mids = on;
}

void twmp_net_shutdown()
{
    twmp_net_close();
    twmp_state &state = twmp_state_get();
    twmp_peer_list_clear(state.statics);
    twmp_peer_list_clear(state.targets);
    state = twmp_state {};
}
