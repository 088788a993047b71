// The little HTTP/1.1 our test peers speak (the loopback server of the tests, the METAR service,
// the simulator stand-in's page): requests read off a socket with a size cap, answers that
// carry their length and close the connection, and the TLS set-up of a loopback server.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>

#include <functional>
#include <optional>

class QString;
class QTcpSocket;

namespace peerhttp {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request {
    QByteArray head; // request line and headers, as sent, without the empty line
    QByteArray method;
    QByteArray target; // path and query, as sent
    Headers headers; // in the order sent, names as sent
    QByteArray body;

    // The value of the first header of that name, in any case; null when there is none.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const { return !header(name).isNull(); }
};

enum class Reading {
    Incomplete,
    Complete,
    Refused // longer than allowed, or a Content-Length that is no length
};

// Takes the first whole request off the front of buffer: the head up to the first empty line,
// then as many body bytes as Content-Length says. Head and body together may not pass maxBytes,
// so a sender cannot make the buffer grow without end.
Reading takeRequest(QByteArray &buffer, qsizetype maxBytes, Request &request);

// Hands each whole request that arrives on the socket to onRequest while the socket stays
// connected (an answer that closes it ends the reading); a request that would pass maxBytes
// goes to onRefused instead, and nothing more is read.
void readRequests(QTcpSocket *socket, qsizetype maxBytes,
    std::function<void(const Request &)> onRequest, std::function<void()> onRefused);

// Writes the answer and closes the connection once it is out. The head carries the headers,
// Content-Length (not for 204 and 304, which have no body) and "Connection: close"; without
// withBody (an answer to HEAD) the body is left out but its length still given.
void respond(QTcpSocket *socket, int status, const Headers &headers, const QByteArray &body,
    bool withBody = true);

// Misbehaving answers, for tests of a client's bounds. Each writes the status line and headers
// with "Transfer-Encoding: chunked", then:
// - streamChunked: chunks of filler until bodyBytes are out, then closes; it writes only as
//   fast as the peer reads, so the sender's own memory stays flat however long the body;
// - drip: a one-byte chunk every intervalMs, for as long as the peer listens.
void streamChunked(QTcpSocket *socket, int status, const Headers &headers, qint64 bodyBytes);
void drip(QTcpSocket *socket, int status, const Headers &headers, int intervalMs);

// A server's TLS set-up from a PEM certificate and its unencrypted EC or RSA key, asking no
// certificate of the client; nothing when either file is missing or unusable.
std::optional<QSslConfiguration> serverTls(const QString &certificatePath, const QString &keyPath);

} // namespace peerhttp
