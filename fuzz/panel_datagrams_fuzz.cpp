// Feeds arbitrary bytes, as a few datagrams from the active target, through the whole receive
// path: the bus socket, the check and the walk, the controller's routing with its panel
// switching, and the panel's message processing.
#include "bus/twmp_net.h"
#include "controller/TWRCDUMainViewController.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t maxDatagrams = 4;

TWRCDUMainViewController *controller;
int simulator = -1;
sockaddr_in busAddress {};
QString simulatorText;

// Nothing ages and the keep-alive goes out once: each input meets the same bus.
std::int64_t frozenClock()
{
    return 1'000'000;
}

void sendToBus(const std::uint8_t *bytes, std::size_t size)
{
    sendto(simulator, bytes, size, 0, reinterpret_cast<const sockaddr *>(&busAddress),
        sizeof busAddress);
}

// Makes the simulator the active target again, after an FMC type 0 dropped it.
void activate()
{
    const std::uint32_t announce[] = {0x08040100, 0, 0, 0, 32, 1, TWMP_MID_ANNOUNCE, 0x08040100};
    sendToBus(reinterpret_cast<const std::uint8_t *>(announce), sizeof announce);
    controller->showTime();
    controller->selectTarget(simulatorText);
    controller->showTime();
    if (!controller->hasActiveTarget())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: what Qt caches then stays reachable at exit rather than being torn down
    // in an order the leak check would take for leaks.
    new QApplication(*argc, *argv);
    static QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    twmp_set_clock(&frozenClock);
    // The HTML aircraft polls port 9 of loopback, where nothing answers.
    controller = new TWRCDUMainViewController(TWRCDUEndpoints {"127.0.0.1", 0, 9});
    controller->view();

    busAddress.sin_family = AF_INET;
    busAddress.sin_port = htons(twmp_net_local_port());
    busAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    simulator = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = busAddress;
    local.sin_port = 0;
    bind(simulator, reinterpret_cast<const sockaddr *>(&local), sizeof local);
    socklen_t size = sizeof local;
    getsockname(simulator, reinterpret_cast<sockaddr *>(&local), &size);
    simulatorText = QStringLiteral("127.0.0.1:%1").arg(ntohs(local.sin_port));
    activate();
    return 0;
}

// The input is up to four datagrams, each led by its byte count (16 bits, little-endian; the
// last one takes what is left when the count runs past the end). One drain takes them all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!controller->hasActiveTarget())
        activate();
    std::size_t at = 0;
    for (std::size_t sent = 0; sent < maxDatagrams && at + 2 <= size; ++sent) {
        const std::size_t length
            = std::min<std::size_t>(data[at] | std::size_t(data[at + 1]) << 8, size - at - 2);
        sendToBus(data + at + 2, length);
        at += 2 + length;
    }
    controller->showTime();
    // The next event-loop pass: a panel switch left for it, replaced panels freed.
    QCoreApplication::sendPostedEvents();
    return 0;
}
