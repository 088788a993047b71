// Throughput of the bus: messages through check, walk and dispatch, and datagrams drained from a
// real loopback socket by the tick, next to the bare receive system call.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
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

void BM_TickDrainsLoopback(benchmark::State &state)
{
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    twmp_net_set_mid_handler(&count_message, nullptr);
    twmp_net_route_mids(true);
    const std::vector<std::uint8_t> datagram = line_page();
    const LoopbackSender sender;
    delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sender.send_batch(twmp_net_local_port(), datagram, kBatch);
        state.ResumeTiming();
        twmp_net_tick();
    }
    state.SetItemsProcessed(delivered / 16);
    state.counters["datagrams_lost"]
        = static_cast<double>(state.iterations() * kBatch - delivered / 16);
    twmp_net_shutdown();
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

} // namespace

BENCHMARK(BM_ProcessLinePage);
BENCHMARK(BM_ProcessCellBurst);
BENCHMARK(BM_TickDrainsLoopback);
BENCHMARK(BM_RecvSystemCall);
