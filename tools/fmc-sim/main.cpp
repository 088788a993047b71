// fmc-sim: a simulator stand-in for Remote CDU. It announces itself on the bus, streams a demo
// FMC to whoever subscribes, prints and obeys the keys it receives and, as the HTML aircraft,
// serves its screen as a page. Run it beside the application, or from tests over loopback.
#include "bus_peer.h"
#include "demo_fmc.h"
#include "html_page.h"
#include "output.h"
#include "replay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// With this type code the FMC screen is not streamed on the bus and the HTML server listens
// instead.
constexpr std::uint32_t kHtmlAircraft = 0x01000004; // its screen is served, not streamed
constexpr quint16 kHtmlPort = 18387;

// A self-pipe: the handler writes a byte to the write end, and a notifier on the read end quits
// the event loop outside the handler.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // write is async-signal-safe; its result is discarded, as nothing useful can be done about a
    // failure inside the handler.
    const char byte = 0;
    (void)!write(signalPipe[1], &byte, 1);
}

// Quits the event loop on SIGINT or SIGTERM, outside the signal handler.
void quitOnSignals(QCoreApplication &application)
{
    // If the pipe cannot be made no handler is installed, so the signals keep their default action
    // and end the process at once.
    if (pipe(signalPipe) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Parented to the application, so it lives as long as the event loop.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
}

bool parseNumber(const QString &text, std::uint64_t limit, std::uint64_t &value)
{
    bool ok = false;
    // Base 0 takes 0x for hex, a leading 0 for octal and plain decimal, so "0x08", "010" and "8"
    // all give 8; the limit is checked before callers narrow the value.
    value = text.toULongLong(&ok, 0); // 0x for hex
    return ok && value <= limit;
}

bool parseAddressAndPort(const QString &text, QHostAddress &address, quint16 &port)
{
    const qsizetype colon = text.lastIndexOf(':');
    std::uint64_t number = 0;
    if (colon < 0 || !address.setAddress(text.left(colon))
        || address.protocol() != QAbstractSocket::IPv4Protocol
        || !parseNumber(text.mid(colon + 1), 65535, number) || number == 0)
        return false;
    port = static_cast<quint16>(number);
    return true;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "fmc-sim: %s\n", qPrintable(message));
    // Exit status 2 for every bad option and every port that cannot be taken.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("fmc-sim");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Simulator stand-in for Remote CDU: announces itself on the bus, streams a demo FMC\n"
        "(IDENT, POS INIT, RTE) to subscribers and obeys their keys. Prints one line per event:\n"
        "  port PORT               its own UDP port, once at start\n"
        "  key 0x21001F60          a key datagram arrived\n"
        "  subscribed ADDR:PORT    a peer subscribed (unsubscribed: it left or fell silent)\n"
        "  http PORT               the HTML page is served on PORT\n"
        "  replay done N           the recording is played out: N datagrams sent\n"
        "A remote CDU that announces itself to its port (CALL on the CDU) is answered at once.\n"
        "Ends cleanly on SIGINT or SIGTERM.");
    parser.addHelpOption();
    const QCommandLineOption to("to",
        "Also announce to ADDR:PORT (such as 127.0.0.1:2425); by default only multicast.",
        "addr:port");
    const QCommandLineOption noMulticast(
        "no-multicast", "Do not announce to the multicast group 239.224.224.1:2425.");
    const QCommandLineOption kind("kind",
        "Node kind byte: 0x08 X-Plane (default), 0x10 FS9, 0x11 FSX, 0x12 P3D, 0x30 ELITE.", "byte",
        "0x08");
    const QCommandLineOption port(
        "port", "Own UDP port; 0 (default) takes any free port.", "n", "0");
    const QCommandLineOption fmcType("fmc-type",
        "FMC type code to report (default 0x01000001, X737). 0x01000004 is the HTML aircraft: "
        "its screen is served at http://HOST:18387/cdu.html instead of streamed.",
        "code", "0x01000001");
    const QCommandLineOption httpPort("http-port",
        "Port of the HTML page (default 18387); 0 takes any free port.", "n",
        QString::number(kHtmlPort));
    const QCommandLineOption replay("replay",
        "Stream the recording FILE (made with remote-cdu --record) to subscribers instead of "
        "the demo FMC, once, from the first subscription on; keys are printed but change "
        "nothing.",
        "file");
    const QCommandLineOption speed(
        "speed", "Replay X times as fast as recorded (default 1).", "x", "1");
    parser.addOptions({to, noMulticast, kind, port, fmcType, httpPort, replay, speed});
    // process prints the help and exits on --help or an unknown option, before anything below
    // runs.
    parser.process(application);

    fmcsim::BusOptions options;
    std::uint64_t number = 0;
    if (parser.isSet(to) && !parseAddressAndPort(parser.value(to), options.to, options.toPort))
        return fail("--to wants an IPv4 address and a port, such as 127.0.0.1:2425");
    options.multicast = !parser.isSet(noMulticast);
    if (!parseNumber(parser.value(kind), 0xFF, number))
        return fail("--kind wants a byte, such as 0x08");
    options.kind = static_cast<std::uint8_t>(number);
    if (!parseNumber(parser.value(port), 65535, number))
        return fail("--port wants a port number");
    options.port = static_cast<quint16>(number);
    if (!parseNumber(parser.value(fmcType), 0xFFFFFFFF, number))
        return fail("--fmc-type wants a 32-bit code, such as 0x01000001");
    options.fmcType = static_cast<std::uint32_t>(number);
    // The HTML aircraft both stops the bus stream and turns on the page server below.
    const bool servesPage = options.fmcType == kHtmlAircraft;
    options.streamScreen = !servesPage;
    std::uint64_t pagePort = 0;
    if (!parseNumber(parser.value(httpPort), 65535, pagePort))
        return fail("--http-port wants a port number");

    bool speedOk = false;
    const double replaySpeed = parser.value(speed).toDouble(&speedOk);
    // The negated range test also refuses NaN, which fails every comparison.
    if (!speedOk || !(replaySpeed > 0.0 && replaySpeed <= 1000.0))
        return fail("--speed wants a number above 0 and up to 1000, such as 2 or 0.5");
    std::unique_ptr<fmcsim::Replay> recording;
    if (parser.isSet(replay)) {
        QString error;
        // The file is read through once before the bus starts, so a broken recording ends the
        // program with its reason before any datagram goes out; the count is not used.
        if (!fmcsim::Replay::check(parser.value(replay), &error))
            return fail(error);
    }

    // The grid size follows the reported type, so the default type draws on 14 rows of 25 columns.
    fmcsim::DemoFmc fmc(fmcsim::screenSizeFor(options.fmcType));
    fmcsim::BusPeer bus(options, fmc);
    // The replay is made after the bus because its send callback forwards every datagram to the
    // bus's subscribers.
    if (parser.isSet(replay)) {
        recording = std::make_unique<fmcsim::Replay>(parser.value(replay), replaySpeed,
            [&bus](const QByteArray &datagram) { bus.sendToSubscribers(datagram); });
        bus.setReplay(recording.get());
    }
    // Constructed in every case, but it only listens for the HTML aircraft.
    fmcsim::HtmlServer page(fmc);
    QString error;
    if (!bus.start(&error))
        return fail("cannot use UDP port " + QString::number(options.port) + ": " + error);
    // Printed after binding, so with --port 0 a reading test learns the port actually taken.
    fmcsim::say("port " + QByteArray::number(bus.port()));
    if (servesPage) {
        if (!page.listen(static_cast<quint16>(pagePort), &error))
            return fail(
                "cannot serve the page on port " + QString::number(pagePort) + ": " + error);
        // Likewise prints the port actually taken, which differs from --http-port when that was 0.
        fmcsim::say("http " + QByteArray::number(page.port()));
    }
    // Signals are hooked only once startup has succeeded; the event loop's return value becomes
    // the exit status.
    quitOnSignals(application);
    return application.exec();
}
