// Throughput of the bus: messages through check, walk and dispatch, and datagrams drained from a
// real loopback socket by the tick, next to the bare receive system call.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bus/twmp_net.h"

namespace {

std::uint32_t delivered;

void count_message(std::uint32_t, const std::uint8_t *payload, const sockaddr_in *, void *)
{
    benchmark::DoNotOptimize(payload[0]);
    ++delivered;
}

std::vector<std::uint8_t> build(void (*fill)(twmp_net_pkt_s *))
{
    twmp_net_pkt_s *pkt = twmp_pkt_new();
    pkt->type = 0x08040100;
    fill(pkt);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(pkt);
    std::vector<std::uint8_t> datagram(bytes, bytes + pkt->len);
    twmp_pkt_free(pkt);
    return datagram;
}

// A full page: sixteen left-aligned line texts.
std::vector<std::uint8_t> line_page()
{
    return build([](twmp_net_pkt_s *pkt) {
        for (std::uint32_t row = 0; row < 16; ++row) {
            char text[32] = "  ROUTE 1          ACT LEGS";
            text[0] = static_cast<char>('A' + row);
            twmp_pkt_add(pkt, TWMP_MID_LEFT_LINE + row, text);
        }
    });
}

// A burst of 120 coloured screen cells.
std::vector<std::uint8_t> cell_burst()
{
    return build([](twmp_net_pkt_s *pkt) {
        for (std::uint8_t index = 0; index < 120; ++index) {
            const std::uint8_t cell[8]
                = {static_cast<std::uint8_t>(index / 30), static_cast<std::uint8_t>(index % 30), 26,
                    static_cast<std::uint8_t>('A' + index % 26), 0xFF, 0x00, 0xFF, 0x00};
            twmp_pkt_add(pkt, TWMP_MID_CELL, cell);
        }
    });
}

void process_stream(benchmark::State &state, const std::vector<std::uint8_t> &datagram)
{
    twmp_net_set_mid_handler(&count_message, nullptr);
    twmp_net_route_mids(true);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    from.sin_port = htons(49000);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    twmp_net_pkt_s *pkt = twmp_pkt_new();
    delivered = 0;
    for (auto _ : state) {
        // The datagram read into the buffer anew each time, as the receive path does.
        std::memcpy(pkt, datagram.data(), datagram.size());
        if (twmp_pkt_check(pkt, static_cast<std::int64_t>(datagram.size())))
            twmp_pkt_process(pkt, &from);
    }
    twmp_pkt_free(pkt);
    state.SetItemsProcessed(delivered);
    twmp_net_shutdown();
}

void BM_ProcessLinePage(benchmark::State &state)
{
    process_stream(state, line_page());
}
void BM_ProcessCellBurst(benchmark::State &state)
{
    process_stream(state, cell_burst());
}

// A sender on loopback that fills the receiving socket with one batch of datagrams.
class LoopbackSender {
public:
    LoopbackSender()
        : fd_(socket(AF_INET, SOCK_DGRAM, 0))
    {
    }
    ~LoopbackSender() { close(fd_); }
    void send_batch(std::uint16_t port, const std::vector<std::uint8_t> &datagram, int count) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i)
            sendto(fd_, datagram.data(), datagram.size(), 0,
                reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }

private:
    int fd_;
};

constexpr int kBatch = 100;

// Fills the bus socket with `batch` copies of the datagram, then times one tick draining them.
void drain_batches(benchmark::State &state, const std::vector<std::uint8_t> &datagram, int batch,
    std::uint32_t messages_per_datagram)
{
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    twmp_net_set_mid_handler(&count_message, nullptr);
    twmp_net_route_mids(true);
    const LoopbackSender sender;
    delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sender.send_batch(twmp_net_local_port(), datagram, batch);
        state.ResumeTiming();
        twmp_net_tick();
    }
    const auto sent = static_cast<double>(state.iterations() * batch);
    state.SetItemsProcessed(delivered / messages_per_datagram);
    state.SetBytesProcessed(state.iterations() * batch * std::int64_t(datagram.size()));
    state.counters["receive_buffer"] = twmp_net_receive_buffer_size();
    state.counters["datagrams_lost"] = sent - delivered / messages_per_datagram;
    twmp_net_shutdown();
}

void BM_TickDrainsLoopback(benchmark::State &state)
{
    drain_batches(state, line_page(), kBatch, 16);
}

void BM_RecvSystemCall(benchmark::State &state)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
    socklen_t size = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    const std::vector<std::uint8_t> datagram = line_page();
    const LoopbackSender sender;
    std::vector<std::uint8_t> buffer(TWMP_PKT_BUFFER_SIZE);
    std::int64_t received = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sender.send_batch(ntohs(local.sin_port), datagram, kBatch);
        state.ResumeTiming();
        while (recv(fd, buffer.data(), TWMP_PKT_MAX_SIZE, MSG_DONTWAIT) > 0)
            ++received;
    }
    state.SetItemsProcessed(received);
    close(fd);
}

// A burst of about 1 MB (716 datagrams of 120 cells, 1464 bytes each) arrives between two
// drains; one tick drains it. What the receive buffer could not hold counts as lost (in all
// iterations together).
void BM_DrainMegabyteBurst(benchmark::State &state)
{
    drain_batches(state, cell_burst(), 716, 120);
}

// Targets 127.0.1.1, 127.0.1.2, ... at one port, where a single socket bound to every address
// takes (or drops) what they are sent. Returns that socket.
int fill_target_table(std::int64_t targets)
{
    const int sink = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any {};
    any.sin_family = AF_INET;
    bind(sink, reinterpret_cast<const sockaddr *>(&any), sizeof any);
    socklen_t size = sizeof any;
    getsockname(sink, reinterpret_cast<sockaddr *>(&any), &size);
    for (std::int64_t index = 1; index <= targets; ++index) {
        const std::string address = "127.0.1." + std::to_string(index);
        twmp_tgt_call(address.c_str(), ntohs(any.sin_port), TWMP_NODE_CALLED);
    }
    return sink;
}

// The renewal as it was, each target looked up again by its text: quadratic in the table.
void renew_by_text(const twmp_net_tgt_list_s *active)
{
    for (const twmp_net_tgt_list_s *entry = twmp_tgt_first(); entry; entry = entry->next) {
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &entry->addr.sin_addr, address, sizeof address);
        if (entry == active)
            twmp_net_subscribe(address, ntohs(entry->addr.sin_port));
        else
            twmp_net_unsubscribe(address, ntohs(entry->addr.sin_port));
    }
}

// The 15 s renewal over a table of state.range(0) targets, the last of them active.
void run_renewal(benchmark::State &state, void (*renew)(const twmp_net_tgt_list_s *))
{
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    const int sink = fill_target_table(state.range(0));
    const twmp_net_tgt_list_s *active = twmp_tgt_first();
    while (active->next)
        active = active->next;
    for (auto _ : state)
        renew(active);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    close(sink);
    twmp_net_shutdown();
}

void BM_Renewal(benchmark::State &state)
{
    run_renewal(state, &twmp_net_renew_subscriptions);
}

void BM_RenewalByText(benchmark::State &state)
{
    run_renewal(state, &renew_by_text);
}

} // namespace

BENCHMARK(BM_Renewal)->Arg(1)->Arg(100)->Arg(256);
BENCHMARK(BM_RenewalByText)->Arg(1)->Arg(100)->Arg(256);
BENCHMARK(BM_DrainMegabyteBurst);
BENCHMARK(BM_ProcessLinePage);
BENCHMARK(BM_ProcessCellBurst);
BENCHMARK(BM_TickDrainsLoopback);
BENCHMARK(BM_RecvSystemCall);
