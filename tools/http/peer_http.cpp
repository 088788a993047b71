/*
 * Server-side HTTP/1.1 helpers for test peers. readRequests buffers a socket's bytes and
 * repeatedly asks takeRequest for whole requests, capped at maxBytes. respond writes a sized
 * answer and closes, while streamChunked and drip write chunked bodies, paced by the write backlog
 * or by a timer. serverTls loads a PEM certificate and key into a server configuration.
 */
#include "peer_http.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace peerhttp {

namespace {

// Statuses outside this list get the phrase "Unknown".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    default:
        return "Unknown";
    }
}

// No Content-Length is sent, so the body's end is shown only by chunk framing or by the connection
// closing.
void writeChunkedHead(QTcpSocket *socket, int status, const Headers &headers)
{
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    socket->write(head);
}

} // namespace

QByteArray Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QByteArray("") : value;
    }
    return {};
}

Reading takeRequest(QByteArray &buffer, qsizetype maxBytes, Request &request)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > maxBytes ? Reading::Refused : Reading::Incomplete;
    Request parsed;
    parsed.head = buffer.left(headEnd);
    // Splitting on '\n' and trimming each line also drops the '\r' of CRLF endings.
    const QList<QByteArray> lines = parsed.head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3)
        return Reading::Refused;
    parsed.method = requestLine[0];
    parsed.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped rather than refused.
        if (colon > 0)
            parsed.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    const QByteArray lengthText = parsed.header("Content-Length");
    // A missing Content-Length counts as a valid length of 0, while a present but non-numeric
    // value leaves isNumber false and refuses.
    bool isNumber = lengthText.isNull();
    const qsizetype bodyLength = isNumber ? 0 : lengthText.toLongLong(&isNumber);
    const qsizetype bodyStart = headEnd + 4;
    // Keeps head plus body within maxBytes. Example: maxBytes 8192 and the blank line at 100 give
    // bodyStart 104 and a body of at most 8088. A head that already passes maxBytes makes the
    // limit negative, so even a zero body is refused.
    if (!isNumber || bodyLength < 0 || bodyLength > maxBytes - bodyStart)
        return Reading::Refused;
    if (buffer.size() < bodyStart + bodyLength)
        return Reading::Incomplete;
    parsed.body = buffer.mid(bodyStart, bodyLength);
    // Only a complete request is consumed, so pipelined bytes stay for the next call.
    buffer.remove(0, bodyStart + bodyLength);
    request = parsed;
    return Reading::Complete;
}

void readRequests(QTcpSocket *socket, qsizetype maxBytes,
    std::function<void(const Request &)> onRequest, std::function<void()> onRefused)
{
    struct Reader {
        QByteArray buffer;
        bool done = false;
    };
    // Shared so the copy of read connected to readyRead and the direct call below see the same
    // buffer and flag.
    const auto reader = std::make_shared<Reader>();
    const auto read = [socket, maxBytes, reader, onRequest = std::move(onRequest),
                          onRefused = std::move(onRefused)] {
        // Read even when done, so nothing piles up in the socket.
        const QByteArray bytes = socket->readAll();
        if (reader->done)
            return;
        reader->buffer.append(bytes);
        Request request;
        while (!reader->done) {
            const Reading reading = takeRequest(reader->buffer, maxBytes, request);
            if (reading == Reading::Incomplete)
                return;
            if (reading == Reading::Complete)
                onRequest(request);
            else
                onRefused();
            // Once an answer has started closing the socket, or a request was refused, later
            // requests are never parsed.
            if (reading == Reading::Refused || socket->state() != QAbstractSocket::ConnectedState) {
                reader->done = true;
                reader->buffer.clear();
            }
        }
    };
    QObject::connect(socket, &QIODevice::readyRead, socket, read);
    // Handles bytes that arrived before the connection to readyRead was made.
    read();
}

void respond(
    QTcpSocket *socket, int status, const Headers &headers, const QByteArray &body, bool withBody)
{
    // 204 and 304 carry neither Content-Length nor body.
    const bool bodiless = status == 204 || status == 304;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (!bodiless)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (withBody && !bodiless)
        out += body;
    socket->write(out);
    socket->disconnectFromHost();
}

void streamChunked(QTcpSocket *socket, int status, const Headers &headers, qint64 bodyBytes)
{
    static constexpr qint64 chunkBytes = 16 * 1024;
    // Refilling stops while 64 KiB are still queued, so at most about one extra 16 KiB chunk sits
    // above that.
    static constexpr qint64 window = 4 * chunkBytes;
    writeChunkedHead(socket, status, headers);
    // Over TLS the plain bytes move on at once and wait encrypted: count both.
    auto *tls = qobject_cast<QSslSocket *>(socket);
    const auto pending = [socket, tls] {
        return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    };
    const auto left = std::make_shared<qint64>(bodyBytes);
    const auto refill = [socket, left, pending] {
        // Example: bodyBytes 40000 gives chunks of 16384, 16384 and 7232 bytes (the last framed as
        // "1c40"), then the zero chunk and a close.
        while (*left > 0 && pending() < window) {
            const qint64 size = std::min(chunkBytes, *left);
            socket->write(QByteArray::number(size, 16) + "\r\n" + QByteArray(size, 'x') + "\r\n");
            *left -= size;
            if (*left == 0) {
                socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
            }
        }
    };
    // Each drain of the write queue tops it up again, and over TLS so does each drain of the
    // encrypted queue.
    QObject::connect(socket, &QIODevice::bytesWritten, socket, refill);
    if (tls)
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, refill);
    refill();
}

void drip(QTcpSocket *socket, int status, const Headers &headers, int intervalMs)
{
    writeChunkedHead(socket, status, headers);
    // Parented to the socket, so it is destroyed with the connection; no closing chunk is ever
    // written.
    auto *timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("1\r\nx\r\n"); });
    timer->start(intervalMs);
}

std::optional<QSslConfiguration> serverTls(const QString &certificatePath, const QString &keyPath)
{
    QFile certificateFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QSslCertificate certificate(&certificateFile, QSsl::Pem);
    QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        // The failed EC attempt consumed the file, so it is rewound before the RSA attempt.
        keyFile.seek(0);
        key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    }
    if (certificate.isNull() || key.isNull())
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    // Clients are asked for no certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace peerhttp
