// The panel's handling of one bus message: every message asks the delegate whether its sender
// is the active target, so that question is measured alone (typed call to the method found once
// against invoking it by name each time), and with a line message that the panel acts on.
#include "bus/twmp_net.h"
#include "panel/TWRCDUVariants.h"

#include <QApplication>
#include <QObject>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <array>
#include <memory>

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

class ActiveTargetDelegate : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE bool isActiveTarget(const sockaddr_in *address) const
    {
        return address->sin_port == active.sin_port
            && address->sin_addr.s_addr == active.sin_addr.s_addr;
    }
    sockaddr_in active = loopback(60001);
};

struct PanelOnScreen {
    PanelOnScreen() { panel->setDelegate(&delegate); }
    ActiveTargetDelegate delegate;
    std::unique_ptr<TWRCDU> panel {TWRCDU::create<TWRCDUX737>(QRectF(0, 0, 576, 768))};
};

void ignoredMessage(benchmark::State &state)
{
    PanelOnScreen onScreen;
    const sockaddr_in other = loopback(60002);
    const std::array<uint8_t, 32> text {'R', 'O', 'U', 'T', 'E'};
    for (auto _ : state)
        onScreen.panel->processMID(TWMP_MID_LEFT_LINE, text.data(), &other);
}
BENCHMARK(ignoredMessage);

void activeTargetAskedByName(benchmark::State &state)
{
    PanelOnScreen onScreen;
    const sockaddr_in other = loopback(60002);
    const sockaddr_in *from = &other;
    for (auto _ : state) {
        bool active = false;
        QMetaObject::invokeMethod(&onScreen.delegate, "isActiveTarget", Qt::DirectConnection,
            Q_RETURN_ARG(bool, active), Q_ARG(const sockaddr_in *, from));
        benchmark::DoNotOptimize(active);
    }
}
BENCHMARK(activeTargetAskedByName);

void lineMessage(benchmark::State &state)
{
    PanelOnScreen onScreen;
    const sockaddr_in simulator = onScreen.delegate.active;
    const std::array<uint8_t, 32> text {'r', 'o', 'u', 't', 'e', ' ', '1'};
    for (auto _ : state)
        onScreen.panel->processMID(TWMP_MID_LEFT_LINE + 3, text.data(), &simulator);
}
BENCHMARK(lineMessage);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "panel_messages_bench.moc"
