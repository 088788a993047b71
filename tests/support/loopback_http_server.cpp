#include "loopback_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The request head ends at the first empty line; the body is as long as Content-Length says.
bool parseRequest(QByteArray &buffer, LoopbackHttpRecord &record)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    LoopbackHttpRecord parsed;
    parsed.method = requestLine.value(0);
    parsed.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            parsed.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyLength = parsed.header("Content-Length").toLongLong();
    if (buffer.size() < headEnd + 4 + bodyLength)
        return false;
    parsed.body = buffer.mid(headEnd + 4, bodyLength);
    buffer.remove(0, headEnd + 4 + bodyLength);
    record = parsed;
    return true;
}

} // namespace

QByteArray LoopbackHttpRecord::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QByteArray("") : value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Scheme scheme, const QString &certificateName)
    : m_scheme(scheme)
    , m_handler([](const LoopbackHttpRecord &) { return LoopbackHttpAnswer {}; })
{
    if (scheme == Scheme::Https) {
        auto *server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(
            QSslCertificate(readFile(certificatePath(certificateName))));
        configuration.setPrivateKey(
            QSslKey(readFile(certificatePath(certificateName)
                                 .replace(QLatin1String("-cert"), QLatin1String("-key"))),
                QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this,
        &LoopbackHttpServer::acceptConnections);
    m_server->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QString LoopbackHttpServer::url(const QString &path) const
{
    const QString scheme
        = m_scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path);
}

void LoopbackHttpServer::answerWith(const LoopbackHttpAnswer &answer)
{
    m_handler = [answer](const LoopbackHttpRecord &) { return answer; };
}

void LoopbackHttpServer::answerWith(Handler handler)
{
    m_handler = std::move(handler);
}

bool LoopbackHttpServer::waitForRequests(qsizetype count, int timeoutMs)
{
    return loopbackWaitUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

QString LoopbackHttpServer::certificatePath(const QString &name)
{
    return QStringLiteral(RCDU_TEST_SUPPORT_DIR "/%1-cert.pem").arg(name);
}

void LoopbackHttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    LoopbackHttpRecord record;
    while (parseRequest(buffer, record)) {
        m_requests.append(record);
        const LoopbackHttpAnswer reply = m_handler(record);
        emit requestReceived();
        if (reply.never)
            continue;
        if (reply.delayMs > 0)
            QTimer::singleShot(
                reply.delayMs, socket, [this, socket, reply] { answer(socket, reply); });
        else
            answer(socket, reply);
    }
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const LoopbackHttpAnswer &answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + reasonPhrase(answer.status) + "\r\n";
    const bool bodiless = answer.status == 204 || answer.status == 304;
    if (!bodiless)
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!bodiless)
        out += answer.body;
    socket->write(out);
    socket->disconnectFromHost();
}

bool loopbackWaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The timer wakes the loop, so a condition changed without any event is still seen.
    QTimer wake;
    wake.start(10);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
