// The simulator stand-in as a real process on loopback: its announces, its stream decoded by the
// application's own bus codec, the keys it prints and obeys, and its HTML page.
#include <arpa/inet.h>
#include <poll.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "fmc_sim_process.h"

#include "bus/twmp_net.h"
#include "record/twmp_rec.h"

namespace {

constexpr int kWaitMs = 10'000;
// Fmc type words reported by the default aircraft and by --fmc-type 0x01000004.
constexpr std::uint32_t kX737 = 0x01000001;
constexpr std::uint32_t kP757 = 0x01000004;

// The screen, lights and texts as the stream leaves them, with line and cell messages applied.
struct StreamedScreen {
    // One character cell as a cell message sets it: the character, its font size and a colour
    // word.
    struct Cell {
        char chr = ' ';
        std::uint8_t size = 0;
        std::uint32_t colour = 0;
    };
    // Holds 16 rows of 30 columns; a cell message outside them is counted but not stored.
    std::array<std::array<Cell, 30>, 16> cells {};
    // Indexed by the low four bits of the mid, so a left and a right line for the same row
    // overwrite each other; the text keeps an L: or R: prefix.
    std::array<QByteArray, 16> lines;
    std::array<QByteArray, 4> messageTexts;
    std::uint32_t fmcType = 0;
    std::uint32_t lights = 0;
    // Counters that let a test prove that no line or cell message came at all.
    int lineMessages = 0;
    int cellMessages = 0;

    void apply(std::uint32_t mid, const std::uint8_t *payload)
    {
        // The text runs up to the first NUL or to the mid's payload size, whichever comes first.
        const auto text = [&] {
            const std::size_t size = twmp_mid_payload_size(mid);
            return QByteArray(reinterpret_cast<const char *>(payload),
                static_cast<qsizetype>(strnlen(reinterpret_cast<const char *>(payload), size)));
        };
        std::uint32_t word = 0;
        // Copies the first word only when the payload has at least four bytes; otherwise word
        // stays 0.
        std::memcpy(&word, payload, twmp_mid_payload_size(mid) >= 4 ? 4 : 0);
        if (mid == TWMP_MID_FMC_TYPE) {
            fmcType = word;
        } else if (mid == TWMP_MID_LIGHTS) {
            lights = word;
        } else if (mid >= TWMP_MID_MSG_TEXT_FIRST && mid < TWMP_MID_MSG_TEXT_FIRST + 4) {
            messageTexts[mid - TWMP_MID_MSG_TEXT_FIRST] = text();
        } else if (mid >= TWMP_MID_LEFT_LINE && mid < TWMP_MID_LEFT_LINE + 32) {
            // The row is mid & 0xF, so a mid whose last hex digit is 2 fills lines[2].
            lines[mid & 0xF] = (mid < TWMP_MID_RIGHT_LINE ? "L:" : "R:") + text();
            ++lineMessages;
        } else if (mid == TWMP_MID_CELL) {
            // Cell payload bytes: row, column, size, character, and the colour word at offset 4.
            if (payload[0] < 16 && payload[1] < 30) {
                std::uint32_t colour = 0;
                std::memcpy(&colour, payload + 4, 4);
                cells[payload[0]][payload[1]] = {static_cast<char>(payload[3]), payload[2], colour};
            }
            ++cellMessages;
        }
    }

    // The characters of the first cols cells of a row; cells never set read as spaces.
    QByteArray row(int row, int cols) const
    {
        QByteArray text;
        for (int col = 0; col < cols; ++col)
            text.append(cells[row][col].chr);
        return text;
    }
};

// Hands every message of a datagram that passes the bus check to the screen.
class StreamDecoder {
public:
    StreamDecoder()
    {
        // The bus state is global: earlier state is shut down first, and a second decoder would
        // take over the handler.
        twmp_net_shutdown();
        twmp_net_set_mid_handler(&StreamDecoder::deliver, this);
        twmp_net_route_mids(true);
    }
    ~StreamDecoder() { twmp_net_shutdown(); }
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;

    void feed(const QByteArray &datagram, quint16 fromPort)
    {
        // The datagram is copied into a fresh packet, cut at TWMP_PKT_MAX_SIZE, but the check is
        // given its full size.
        twmp_net_pkt_s *pkt = twmp_pkt_new();
        const auto size = std::min<qsizetype>(datagram.size(), TWMP_PKT_MAX_SIZE);
        std::memcpy(pkt, datagram.constData(), static_cast<std::size_t>(size));
        sockaddr_in from {};
        from.sin_family = AF_INET;
        from.sin_port = htons(fromPort);
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (twmp_pkt_check(pkt, datagram.size()))
            twmp_pkt_process(pkt, &from);
        else
            ++refused;
        twmp_pkt_free(pkt);
    }

    StreamedScreen screen;
    std::vector<std::uint32_t> mids;
    int refused = 0;

private:
    // Static trampoline: the bus hands back the decoder as self, and every mid is logged before it
    // is applied to the screen.
    static void deliver(
        std::uint32_t mid, const std::uint8_t *payload, const sockaddr_in *, void *self)
    {
        auto *decoder = static_cast<StreamDecoder *>(self);
        decoder->mids.push_back(mid);
        decoder->screen.apply(mid, payload);
    }
};

// A plain UDP socket on 127.0.0.1 standing for the application.
class AppSocket {
public:
    // Binds to a free loopback port; to() gives it in the host:port form that --to takes.
    AppSocket() { EXPECT_TRUE(socket_.bind(QHostAddress::LocalHost, 0)); }
    quint16 port() const { return socket_.localPort(); }
    QString to() const { return "127.0.0.1:" + QString::number(port()); }
    quint16 simPort() const { return simPort_; }

    // The next datagram, remembering the stand-in's port; empty after the wait.
    QByteArray receive(int timeoutMs = kWaitMs)
    {
        if (!socket_.hasPendingDatagrams() && !socket_.waitForReadyRead(timeoutMs))
            return {};
        QByteArray datagram(static_cast<qsizetype>(socket_.pendingDatagramSize()), '\0');
        QHostAddress sender;
        socket_.readDatagram(datagram.data(), datagram.size(), &sender, &simPort_);
        return datagram;
    }

    void setSimPort(quint16 port) { simPort_ = port; }

    // One message, built by the application's codec, from a node of the given word.
    void sendMid(std::uint32_t mid, std::uint32_t nodeWord = 0x82040100)
    {
        // The unique_ptr frees the packet on every way out, including a failing ASSERT.
        const std::unique_ptr<twmp_net_pkt_s, decltype(&twmp_pkt_free)> pkt(
            twmp_pkt_new(), &twmp_pkt_free);
        // The node word goes into the packet type and also serves as the message payload.
        pkt->type = nodeWord;
        ASSERT_EQ(twmp_pkt_add(pkt.get(), mid, &nodeWord), 1);
        // Sent to simPort_, which stays 0 until a datagram has been received or setSimPort has
        // been called.
        socket_.writeDatagram(
            reinterpret_cast<const char *>(pkt.get()), pkt->len, QHostAddress::LocalHost, simPort_);
    }

    // Decodes the stream until the screen satisfies the test, or the wait ends.
    bool streamUntil(
        StreamDecoder &decoder, const std::function<bool(const StreamedScreen &)> &done)
    {
        // One deadline covers the whole stream, not each datagram, and done is checked even after
        // an empty receive.
        const QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            const QByteArray datagram = receive(static_cast<int>(deadline.remainingTime()));
            if (!datagram.isEmpty())
                decoder.feed(datagram, simPort_);
            if (done(decoder.screen))
                return true;
        }
        return false;
    }

private:
    QUdpSocket socket_;
    quint16 simPort_ = 0;
};

// Reads a 32-bit word in host byte order at any byte offset, with no alignment needed.
std::uint32_t wordAt(const QByteArray &bytes, int offset)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.constData() + offset, 4);
    return word;
}

TEST(FmcSim, AnnouncesItselfEverySecondWithItsKind)
{
    AppSocket app;
    FmcSimProcess sim({"--to", app.to(), "--kind", "0x11"});
    // Two announces in a row show that it repeats rather than sending once at start.
    for (int announce = 0; announce < 2; ++announce) {
        const QByteArray datagram = app.receive();
        // The layout checked is the node word at 0 and again as payload at 28, zeros at 4 to 15,
        // the length 32 at 16, 1 at 20, and the announce mid at 24.
        ASSERT_EQ(datagram.size(), 32);
        EXPECT_EQ(wordAt(datagram, 0), 0x11040100u);
        EXPECT_EQ(datagram.mid(4, 12), QByteArray(12, '\0'));
        EXPECT_EQ(wordAt(datagram, 16), 32u);
        EXPECT_EQ(wordAt(datagram, 20), 1u);
        EXPECT_EQ(wordAt(datagram, 24), TWMP_MID_ANNOUNCE);
        EXPECT_EQ(wordAt(datagram, 28), 0x11040100u);
    }
}

TEST(FmcSim, SubscriptionStreamsTheDemoPageUntilUnsubscribed)
{
    AppSocket app;
    FmcSimProcess sim({"--to", app.to()});
    ASSERT_FALSE(app.receive().isEmpty());
    StreamDecoder decoder;

    app.sendMid(TWMP_MID_SUBSCRIBE);
    EXPECT_EQ(sim.waitForLine("subscribed"), "subscribed " + app.to().toLatin1());
    const auto identShown = [](const StreamedScreen &screen) {
        // Cells come row by row: the last prompt completes the page.
        return screen.row(0, 25).contains("IDENT") && screen.row(12, 25).endsWith("POS INIT>");
    };
    ASSERT_TRUE(app.streamUntil(decoder, identShown));
    const StreamedScreen &screen = decoder.screen;
    EXPECT_EQ(decoder.refused, 0);
    EXPECT_EQ(screen.fmcType, kX737);
    EXPECT_EQ(screen.lights, 0u);
    EXPECT_EQ(screen.messageTexts, (std::array<QByteArray, 4> {"DSPY", "FAIL", "MSG", "OFST"}));
    // The title row ends in the last column, so it comes right-aligned.
    EXPECT_EQ(screen.lines[0], "R:IDENT       1/1");
    // 737-800 at the left edge and 26K ending in the last of the 25 columns make 7 + 15 + 3 = 25
    // characters.
    EXPECT_EQ(screen.lines[2], "L:737-800" + QByteArray(15, ' ') + "26K");
    EXPECT_EQ(screen.row(1, 25), " MODEL        ENG RATING ");
    EXPECT_EQ(screen.cells[1][1].size, 20) << "labels are small";
    EXPECT_EQ(screen.cells[2][0].size, 26);
    EXPECT_EQ(screen.cells[2][0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(screen.cells[4][24].colour, 0x00FF00FFu) << "the active nav data is green";
    EXPECT_EQ(screen.row(12, 25), "<INDEX          POS INIT>");

    app.sendMid(TWMP_MID_UNSUBSCRIBE);
    EXPECT_EQ(sim.waitForLine("unsubscribed"), "unsubscribed " + app.to().toLatin1());
    // Frames already on their way are read; then, over a spell longer than the announce
    // interval, only announces come.
    while (!app.receive(300).isEmpty()) { }
    // Only the mids that arrive after unsubscribing are checked.
    decoder.mids.clear();
    const QDeadlineTimer spell(1500);
    while (!spell.hasExpired())
        if (const QByteArray datagram = app.receive(static_cast<int>(spell.remainingTime()));
            !datagram.isEmpty())
            decoder.feed(datagram, app.simPort());
    // At least one announce must come within the 1.5 s, or the loop below would pass with nothing
    // to check.
    ASSERT_FALSE(decoder.mids.empty());
    for (const std::uint32_t mid : decoder.mids)
        EXPECT_EQ(mid, TWMP_MID_ANNOUNCE);
}

// Key codes, the low byte of the key MIDs.
std::uint32_t key(std::uint32_t code)
{
    // Letters start at code 0x60 for A, so letter('C') is key(0x62).
    return TWMP_MID_KEY + code;
}
std::uint32_t letter(char c)
{
    return key(0x60 + static_cast<std::uint32_t>(c - 'A'));
}
// Line select, clear, route and execute keys by their codes.
const std::uint32_t kLsk2L = key(0x22);
const std::uint32_t kLsk6R = key(0x36);
const std::uint32_t kClr = key(0x7D);
const std::uint32_t kRte = key(0x58);
const std::uint32_t kExec = key(0x5F);

TEST(FmcSim, KeysArePrintedAndWorkTheDemo)
{
    AppSocket app;
    FmcSimProcess sim({"--to", app.to()});
    ASSERT_FALSE(app.receive().isEmpty());
    StreamDecoder decoder;
    app.sendMid(TWMP_MID_SUBSCRIBE);
    const auto showing
        = [&](const char *what, int row, const QByteArray &text, std::uint32_t lights) {
              EXPECT_TRUE(app.streamUntil(decoder,
                  [&](const StreamedScreen &screen) {
                      return screen.row(row, 25).contains(text) && screen.lights == lights;
                  }))
                  << what << ": row " << row << " is " << decoder.screen.row(row, 25).constData()
                  << ", lights " << decoder.screen.lights;
          };
    const auto press = [&](std::uint32_t mid) {
        app.sendMid(mid);
        EXPECT_EQ(sim.waitForLine("key"), "key 0x" + QByteArray::number(mid, 16).toUpper());
    };

    press(kLsk6R);
    showing("6R goes to POS INIT", 0, "POS INIT", 0);
    for (const char c : {'K', 'S', 'E'})
        press(letter(c));
    // Row 13 is the scratchpad; the typed letters show there.
    showing("letters go to the scratchpad", 13, "KSE ", 0);
    press(kLsk2L);
    showing("three letters are no airport", 13, "INVALID ENTRY", 0x04);
    press(letter('A'));
    press(kClr);
    showing("CLR takes the message away, the typing after it was refused", 13, "KSE ", 0);
    press(letter('A'));
    press(kLsk2L);
    showing("the airport is entered", 4, "KSEA", 0);
    // An empty scratchpad reads as 25 spaces.
    showing("and the scratchpad emptied", 13, QByteArray(25, ' '), 0);

    press(kRte);
    press(kLsk6R);
    showing("ACTIVATE lights EXEC", 0, "MOD RTE 1", 0x10);
    press(kExec);
    showing("EXEC puts it out", 0, "ACT RTE 1", 0);
    EXPECT_EQ(decoder.screen.cells[0][8].colour, 0x00FF00FFu) << "ACT is green";
}

TEST(FmcSim, HtmlAircraftServesItsPageAndStreamsNoScreen)
{
    AppSocket app;
    // --http-port 0 makes it pick a port, which it prints on a line starting with "http ".
    FmcSimProcess sim({"--to", app.to(), "--fmc-type", "0x01000004", "--http-port", "0"});
    const QByteArray httpLine = sim.waitForLine("http ");
    // Skips the five characters of "http " and parses the rest as the port.
    const int httpPort = httpLine.mid(5).toInt();
    ASSERT_GT(httpPort, 0);

    // The request as the application sends it: a POST with an empty form body.
    QNetworkAccessManager network;
    const auto fetch = [&](const QString &path) {
        QNetworkRequest request(QUrl("http://127.0.0.1:" + QString::number(httpPort) + path));
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=utf-8");
        // A POST with an empty form body, as the application sends it.
        QNetworkReply *reply = network.post(request, QByteArray());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(kWaitMs));
        reply->deleteLater();
        return reply;
    };
    QNetworkReply *missing = fetch("/other.html");
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    QNetworkReply *page = fetch("/cdu.html");
    ASSERT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QString body = QString::fromLatin1(page->readAll());

    // The P757 screen is 24 x 14: title "IDENT" from column 9, a green active date ending in
    // the last column, small labels.
    const QRegularExpression div(
        R"re(<div id="R(\d\d)C(\d\d)" style="color:([^;]+);font-size:(\d+)px;">(.*?)</div>)re");
    // Keyed as R<row>C<col>, each entry holding the colour, the font size and the text.
    QMap<QString, QStringList> cells;
    int divs = 0;
    for (const QRegularExpressionMatch &match : div.globalMatch(body)) {
        ++divs;
        EXPECT_LT(match.captured(1).toInt(), 14);
        EXPECT_LT(match.captured(2).toInt(), 24);
        cells["R" + match.captured(1) + "C" + match.captured(2)]
            = {match.captured(3), match.captured(4), match.captured(5)};
    }
    // Every div must match the pattern, so a cell written in any other shape fails here.
    EXPECT_EQ(divs, body.count("<div")) << body.toStdString();
    EXPECT_EQ(cells["R00C09"], (QStringList {"rgb(255,255,255)", "23", "I"}));
    EXPECT_EQ(cells["R04C23"], (QStringList {"green", "23", "8"}));
    EXPECT_EQ(cells["R01C01"], (QStringList {"rgb(255,255,255)", "17", "M"}));
    EXPECT_EQ(cells["R06C00"], (QStringList {"#00ffff", "23", "R"}));
    EXPECT_EQ(cells["R12C00"], (QStringList {"rgb(255,255,255)", "23", "<"})) << "kept bare";
    EXPECT_EQ(cells["R12C23"], (QStringList {"rgb(255,255,255)", "23", ">"}));

    // The bus still carries the type and the lights, but the screen only comes as the page.
    StreamDecoder decoder;
    ASSERT_FALSE(app.receive().isEmpty());
    app.sendMid(TWMP_MID_SUBSCRIBE);
    // Waits for the type message, which proves the stream is running, before checking that no
    // screen messages came with it.
    ASSERT_TRUE(app.streamUntil(
        decoder, [](const StreamedScreen &screen) { return screen.fmcType == kP757; }));
    EXPECT_EQ(decoder.screen.lineMessages + decoder.screen.cellMessages, 0);

    // Keys still work: the page follows them.
    app.sendMid(kLsk6R);
    EXPECT_EQ(sim.waitForLine("key"), "key 0x21001F36");
    // Fetched again after the key, so the page must already show where the key led.
    const QString posInit = QString::fromLatin1(fetch("/cdu.html")->readAll());
    // Special characters come as HTML entities inside the cell's div.
    EXPECT_TRUE(posInit.contains(
        R"(<div id="R02C09" style="color:rgb(255,255,255);font-size:23px;">&deg;</div>)"))
        << posInit.toStdString();
    EXPECT_TRUE(posInit.contains(
        R"(<div id="R08C06" style="color:rgb(255,255,255);font-size:23px;">&#9744;</div>)"))
        << "the boxes of a required entry";
}

// Without --to it announces only by multicast (switched off here), so a CDU that calls its
// printed port by hand is answered by its announce, and nothing else comes.
TEST(FmcSim, PrintsItsPortAndAnswersTheAnnounceOfACallingCdu)
{
    AppSocket app;
    // Without --to, the port is learned only from the printed line.
    FmcSimProcess sim(QStringList {});
    const QByteArray portLine = sim.waitForLine("port ");
    // Skips the five characters of "port " and parses the rest.
    app.setSimPort(static_cast<quint16>(portLine.mid(5).toUInt()));
    ASSERT_NE(app.simPort(), 0);

    app.sendMid(TWMP_MID_ANNOUNCE, 0x08040100); // another simulator: not a caller
    app.sendMid(TWMP_MID_ANNOUNCE);
    const QByteArray answer = app.receive(2000);
    ASSERT_EQ(answer.size(), 32);
    EXPECT_EQ(wordAt(answer, 24), TWMP_MID_ANNOUNCE);
    EXPECT_EQ(wordAt(answer, 28), 0x08040100u);
    EXPECT_TRUE(app.receive(1500).isEmpty()) << "one answer per announce, and no --to";
}

// Three packets, each with one left-line message for row 1 saying ONE, TWO or THREE, used as
// replay input.
std::vector<QByteArray> lineDatagrams()
{
    std::vector<QByteArray> datagrams;
    for (const char *text : {"ONE", "TWO", "THREE"}) {
        const std::unique_ptr<twmp_net_pkt_s, decltype(&twmp_pkt_free)> pkt(
            twmp_pkt_new(), &twmp_pkt_free);
        pkt->type = 0x08040100;
        // The payload is zero-padded to 32 bytes, and strncpy always leaves at least one NUL.
        char payload[32] = {};
        std::strncpy(payload, text, sizeof payload - 1);
        EXPECT_EQ(twmp_pkt_add(pkt.get(), TWMP_MID_LEFT_LINE + 1, payload), 1);
        datagrams.emplace_back(reinterpret_cast<const char *>(pkt.get()), pkt->len);
    }
    return datagrams;
}

TEST(FmcSim, ReplaysARecordingToItsSubscriberAtItsPace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("three.rcdurec");
    const std::vector<QByteArray> datagrams = lineDatagrams();
    {
        std::ofstream file(path.toStdString(), std::ios::binary);
        twmp_rec_writer writer(file, 0);
        std::uint64_t time = 0;
        for (const QByteArray &datagram : datagrams) {
            writer.write(time, reinterpret_cast<const std::uint8_t *>(datagram.constData()),
                static_cast<std::size_t>(datagram.size()));
            // Records at 0, 200 000 and 400 000 span 0.4 s; at --speed 2 the replay takes about
            // 0.2 s, checked against a lower bound of 150 ms.
            time += 200'000;
        }
    }
    AppSocket app;
    FmcSimProcess sim({"--to", app.to(), "--replay", path, "--speed", "2"});
    ASSERT_FALSE(app.receive().isEmpty());
    app.sendMid(TWMP_MID_SUBSCRIBE);
    QElapsedTimer clock;
    clock.start();
    std::vector<QByteArray> replayed;
    // Announces are filtered out by the mid at offset 24, and datagrams of 24 bytes or fewer are
    // skipped.
    while (replayed.size() < datagrams.size() && clock.elapsed() < kWaitMs) {
        const QByteArray datagram = app.receive();
        if (datagram.size() > 24 && wordAt(datagram, 24) != TWMP_MID_ANNOUNCE)
            replayed.push_back(datagram);
    }
    EXPECT_GE(clock.elapsed(), 150) << "0.4 s of recording at twice the speed";
    // The replayed datagrams must equal the recorded ones byte for byte and in order.
    EXPECT_EQ(replayed, datagrams);
    EXPECT_EQ(sim.waitForLine("replay done"), "replay done 3");
}

TEST(FmcSim, RefusesABrokenRecordingOrSpeedWithItsReason)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.rcdurec");
    {
        std::ofstream file(cut.toStdString(), std::ios::binary);
        twmp_rec_writer writer(file, 0);
        const QByteArray datagram = lineDatagrams().front();
        writer.write(0, reinterpret_cast<const std::uint8_t *>(datagram.constData()),
            static_cast<std::size_t>(datagram.size()));
        file.flush();
        // Keeps the 20 bytes before the first record, as the expected reason names, plus 17 bytes
        // of the record, which is longer than 24 bytes, so it ends part way through.
        std::filesystem::resize_file(cut.toStdString(), 20 + 12 + 5);
    }
    const struct {
        QStringList arguments;
        const char *reason;
    } cases[] = {
        {{"--replay", dir.filePath("missing")}, "cannot open"},
        {{"--replay", cut}, "the record at byte 20 is cut short"},
        {{"--replay", FMC_SIM_PATH}, "not a bus recording"},
        {{"--replay", cut, "--speed", "0"}, "--speed wants"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        QProcess process;
        // A plain QProcess is used because FmcSimProcess expects exit code 0 after SIGTERM, while
        // these runs end on their own with code 2.
        process.start(FMC_SIM_PATH, QStringList {"--no-multicast"} + c.arguments);
        ASSERT_TRUE(process.waitForFinished(kWaitMs));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardError().contains(c.reason));
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "it never started";
    }
}

// Our own bus finds the stand-in, subscribes to it, decodes its page and sends it a key.
TEST(FmcSim, TheBusFindsSubscribesAndSendsKeys)
{
    // Created before the bus is opened, because its constructor calls twmp_net_shutdown.
    StreamDecoder decoder;
    // Port 0 gives a free port, read back with twmp_net_local_port to build the --to address.
    twmp_net_open("127.0.0.1", 0, TWMP_NODE_RCDU);
    ASSERT_TRUE(twmp_net_is_open());
    const QString busAddress = "127.0.0.1:" + QString::number(twmp_net_local_port());
    FmcSimProcess sim({"--to", busAddress});

    // Each round waits up to 200 ms for the bus socket to become readable, then lets twmp_net_tick
    // handle what came, until done holds or the deadline passes.
    const auto tickUntil = [](const std::function<bool()> &done) {
        const QDeadlineTimer deadline(kWaitMs);
        while (!done() && !deadline.hasExpired()) {
            pollfd waiting {twmp_net_descriptor(), POLLIN, 0};
            poll(&waiting, 1, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
            twmp_net_tick();
        }
        return done();
    };
    ASSERT_TRUE(tickUntil([] { return twmp_tgt_count() == 1; }));
    const twmp_net_tgt_list_s *target = twmp_tgt_first();
    EXPECT_EQ(target->type, 0x08040100u);
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &target->addr.sin_addr, address, sizeof address);
    // The target's port is stored in network byte order.
    const std::uint32_t port = ntohs(target->addr.sin_port);

    twmp_net_subscribe(address, port);
    EXPECT_EQ(sim.waitForLine("subscribed"), "subscribed " + busAddress.toLatin1());
    ASSERT_TRUE(tickUntil([&] { return decoder.screen.row(0, 25).contains("IDENT"); }));
    EXPECT_EQ(decoder.screen.fmcType, kX737);

    twmp_net_pkt_s *pkt = twmp_pkt_new();
    // A key message needs no payload here, so nullptr is passed.
    ASSERT_EQ(twmp_pkt_add(pkt, letter('Z'), nullptr), 1);
    twmp_net_send(pkt, pkt->len, target);
    twmp_pkt_free(pkt);
    // The key sent through the bus is printed in the same form as keys from AppSocket.
    EXPECT_EQ(sim.waitForLine("key"), "key 0x21001F79");
}

} // namespace

int main(int argc, char **argv)
{
    // The Qt sockets, processes and network access used by these tests need a QCoreApplication.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
