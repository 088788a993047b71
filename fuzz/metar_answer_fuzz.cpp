// Serves arbitrary bytes, as the whole HTTP answer (status line, headers, body), to a METAR
// download over loopback, and checks what the download makes of it: one callback, a state that
// matches it, and a text that is terminated, short and free of line breaks.
//
// The first byte picks the source: our own kind of service, or the public weather centre's.
#include "menu/TWSKYMETAR.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

QByteArray answer;

// Answers each request on a connection with the bytes of the input at hand, then closes.
class AnswerServer : public QTcpServer {
public:
    AnswerServer()
    {
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->peek(64 * 1024);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
};

class Recorder : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void metarDidFinishLoading()
    {
        ++finished;
        loop.quit();
    }
    Q_INVOKABLE void metarDidFailWithError()
    {
        ++failed;
        loop.quit();
    }

    int finished = 0;
    int failed = 0;
    QEventLoop loop;
};

AnswerServer *server;
QString serverURL;

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "metar_answer_fuzz: %s\n", what);
    std::abort();
}

void check(const TWSKYMETAR &metar, const Recorder &recorder)
{
    if (recorder.finished + recorder.failed != 1)
        fault("not exactly one callback");
    const qint64 state = metar.metarState();
    if ((recorder.finished == 1) != (state == TWSKYMETAR::Ready))
        fault("callback and state disagree");
    if (state != TWSKYMETAR::Ready && state != TWSKYMETAR::Failed)
        fault("download neither ready nor failed");
    const char *text = metar.mText();
    const void *end = std::memchr(text, '\0', TWSKYMETAR::textCapacity);
    if (!end)
        fault("text not terminated");
    if (std::strpbrk(text, "\r\n"))
        fault("line break in the text");
    if (state == TWSKYMETAR::Ready
        && (std::strstr(text, "NOT FOUND") || std::strstr(text, " NIL")
            || std::strpbrk(text, "<>")))
        fault("a failure answer shown as a report");
    // What the page and the menu read off a report.
    volatile float sink
        = static_cast<float>(metar.temperature() + metar.windSpeed() + metar.windDirection())
        + metar.pressureHPa() + metar.pressureInHg();
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    // Every refused answer is logged; at fuzzing speed that is only noise.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    server = new AnswerServer;
    if (!server->isListening())
        fault("no loopback server");
    serverURL = QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort());
    // A cut-short answer ends when the server closes; this only stops a stall.
    TWSKYMETAR::setTimeLimit(2.0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        qputenv("RCDU_METAR_SERVICE_URL", serverURL.toUtf8());
    } else {
        qunsetenv("RCDU_METAR_SERVICE_URL");
        TWSKYMETAR::setWeatherCenterURL(serverURL);
    }
    answer = QByteArray(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));

    Recorder recorder;
    {
        TWSKYMETAR metar(QStringLiteral("KJFK"));
        metar.setDelegate(&recorder);
        QTimer stall;
        stall.setSingleShot(true);
        QObject::connect(&stall, &QTimer::timeout, &recorder.loop, &QEventLoop::quit);
        stall.start(10000);
        if (metar.startMETARDownload() != &metar)
            fault("download not started");
        // The callback may come before the loop runs; quit() only ends a running loop.
        if (recorder.finished + recorder.failed == 0)
            recorder.loop.exec();
        check(metar, recorder);
    }
    // Lets the finished transfers and their sockets go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}

#include "metar_answer_fuzz.moc"
