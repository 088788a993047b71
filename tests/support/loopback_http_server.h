// A small HTTP/HTTPS server on 127.0.0.1 for tests: it records each request as it arrived and
// answers what the test says (status, body, headers, delay, or never).
//
// HTTPS uses a committed self-signed certificate for 127.0.0.1 and localhost. A client trusts
// it when RCDU_EXTRA_CA_CERTIFICATES names certificatePath(); the "untrusted" certificate is
// for tests that must see a server refused.
#pragma once

#include "peer_http.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

using LoopbackHttpHeaders = peerhttp::Headers;
using LoopbackHttpRecord = peerhttp::Request;

struct LoopbackHttpAnswer {
    int status = 200;
    QByteArray body;
    LoopbackHttpHeaders headers;
    int delayMs = 0;
    bool never = false; // keep the connection open without answering
    qint64 chunkedBytes = 0; // when above 0: a chunked body of this many bytes instead of body
    int dripMs = 0; // when above 0: a chunked body of one byte every dripMs, without end
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    enum class Scheme {
        Http,
        Https
    };
    using Handler = std::function<LoopbackHttpAnswer(const LoopbackHttpRecord &)>;

    // Listens at once on a free port; certificateName picks "loopback" or "untrusted".
    explicit LoopbackHttpServer(
        Scheme scheme = Scheme::Http, const QString &certificateName = QStringLiteral("loopback"));
    ~LoopbackHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    QString url(const QString &path = QStringLiteral("/")) const;

    void answerWith(const LoopbackHttpAnswer &answer);
    void answerWith(Handler handler);

    const QList<LoopbackHttpRecord> &requests() const { return m_requests; }
    // Runs the event loop until that many requests arrived; false on time-out.
    bool waitForRequests(qsizetype count, int timeoutMs = 10000);

    // The PEM file of a committed certificate ("loopback" or "untrusted").
    static QString certificatePath(const QString &name = QStringLiteral("loopback"));

signals:
    void requestReceived();

private:
    void acceptConnections();
    void take(QTcpSocket *socket, const LoopbackHttpRecord &record);

    QTcpServer *m_server;
    Scheme m_scheme;
    Handler m_handler;
    QList<LoopbackHttpRecord> m_requests;
};

// Answers every request with an endless chunked body from a thread of its own, as fast as the
// client takes it, as a hostile server elsewhere would: what the client reads ahead is then up
// to the client alone, not to the pace of the test's event loop.
class LoopbackFloodServer : public QThread {
public:
    LoopbackFloodServer(); // listening once constructed
    ~LoopbackFloodServer() override;

    quint16 port() const { return m_port; }

protected:
    void run() override;

private:
    std::atomic<quint16> m_port {0};
    QSemaphore m_listening;
};
