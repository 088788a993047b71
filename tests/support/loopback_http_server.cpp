/*
 * Runs an HTTP or HTTPS listener on a free loopback port inside the test's own event loop.
 * acceptConnections hands each new socket to peerhttp::readRequests, and its callback take records
 * the request, asks the current handler for an answer and sends it at once or after a delay.
 * answerWith can swap the handler at any time; the default one answers 200 with an empty body.
 * LoopbackFloodServer instead runs its own QTcpServer and event loop on a separate thread, and its
 * constructor blocks on a semaphore until run() has a port.
 */
#include "loopback_http_server.h"
#include "wait_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Far beyond anything a test sends; it only keeps a runaway sender from filling the memory.
constexpr qsizetype maxRequestBytes = 16 * 1024 * 1024;

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Scheme scheme, const QString &certificateName)
    : m_scheme(scheme)
    , m_handler([](const LoopbackHttpRecord &) { return LoopbackHttpAnswer {}; })
{
    if (scheme == Scheme::Https) {
        auto *server = new QSslServer(this);
        const QString certificate = certificatePath(certificateName);
        // The key path comes from the certificate path with "-cert" replaced by "-key", so
        // .../loopback-cert.pem gives .../loopback-key.pem.
        const QString key
            = QString(certificate).replace(QLatin1String("-cert"), QLatin1String("-key"));
        // When serverTls yields nothing, an empty QSslConfiguration is set and the server still
        // listens.
        server->setSslConfiguration(
            peerhttp::serverTls(certificate, key).value_or(QSslConfiguration()));
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this,
        &LoopbackHttpServer::acceptConnections);
    // Port 0 lets the system pick a free port, which port() and url() read back afterwards.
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
    // The answer is captured by value, so later changes to the caller's object do not reach the
    // handler.
    m_handler = [answer](const LoopbackHttpRecord &) { return answer; };
}

void LoopbackHttpServer::answerWith(Handler handler)
{
    m_handler = std::move(handler);
}

bool LoopbackHttpServer::waitForRequests(qsizetype count, int timeoutMs)
{
    // Counts every request recorded since construction, so a second wait must ask for the running
    // total.
    return waitUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

QString LoopbackHttpServer::certificatePath(const QString &name)
{
    return QStringLiteral(RCDU_TEST_SUPPORT_DIR "/%1-cert.pem").arg(name);
}

void LoopbackHttpServer::acceptConnections()
{
    // Drains every queued connection, since one signal may stand for several sockets.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The socket deletes itself once the peer disconnects, which also drops a delayed answer
        // whose timer uses it as context.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The last callback aborts the socket, so the connection is cut without any reply.
        peerhttp::readRequests(
            socket, maxRequestBytes,
            [this, socket](const LoopbackHttpRecord &record) { take(socket, record); },
            [socket] { socket->abort(); });
    }
}

void LoopbackHttpServer::take(QTcpSocket *socket, const LoopbackHttpRecord &record)
{
    // Recorded before the handler runs, so a handler that reads requests() already sees this one.
    m_requests.append(record);
    const LoopbackHttpAnswer reply = m_handler(record);
    // Emitted before any reply is sent, so listeners learn of the request even when it is never
    // answered.
    emit requestReceived();
    if (reply.never)
        return;
    const auto answer = [socket, reply] {
        // chunkedBytes wins over dripMs, and both win over body.
        if (reply.chunkedBytes > 0)
            peerhttp::streamChunked(socket, reply.status, reply.headers, reply.chunkedBytes);
        else if (reply.dripMs > 0)
            peerhttp::drip(socket, reply.status, reply.headers, reply.dripMs);
        else
            peerhttp::respond(socket, reply.status, reply.headers, reply.body);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, answer);
    else
        answer();
}

LoopbackFloodServer::LoopbackFloodServer()
{
    start();
    // Waits until run() has stored the port and is listening, so port() is valid once construction
    // returns.
    m_listening.acquire();
}

LoopbackFloodServer::~LoopbackFloodServer()
{
    // Ends the thread's event loop and joins it, so the server on run()'s stack is destroyed on
    // its own thread.
    quit();
    wait();
}

void LoopbackFloodServer::run()
{
    // Created inside run(), so the server and its sockets belong to this thread.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            peerhttp::readRequests(
                socket, maxRequestBytes,
                [socket](const LoopbackHttpRecord &) {
                    // 2^40 bytes is far more than any test reads, so in practice the body never
                    // ends.
                    peerhttp::streamChunked(socket, 200, {}, qint64(1) << 40);
                },
                [socket] { socket->abort(); });
        }
    });
    m_listening.release();
    exec();
}
