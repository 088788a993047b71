/*
 * Serves METAR reports from a table keyed by airport over TLS on the loopback address.
 * setCertificate must succeed before listen, because listen refuses a server without a local
 * certificate. Each accepted socket is owned by the service and deleted on disconnect.
 * readRequests hands each request to answer, and the service records the request count and the
 * last request head.
 */
#include "MetarService.h"

#include "peer_http.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QUrlQuery>

#include <cstdio>

namespace {

// A longer request is refused: nothing legitimate here comes near it.
constexpr qsizetype maxRequestBytes = 8192;

void reply(QTcpSocket *socket, const MetarService::Answer &answer)
{
    // Every answer, including errors and empty 204 bodies, is labelled text/plain.
    peerhttp::respond(socket, answer.status, {{"Content-Type", "text/plain"}}, answer.body);
}

const MetarService::Answer badRequest {400, "Bad Request"};

// The first word, upper-cased: "kjfk 121851Z ..." gives "KJFK".
QByteArray airportOf(const QByteArray &report)
{
    const QByteArray trimmed = report.trimmed();
    const qsizetype end = trimmed.indexOf(' ');
    return (end < 0 ? trimmed : trimmed.left(end)).toUpper();
}

} // namespace

MetarService::MetarService(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Drains every waiting connection per signal; the server hands out QSslSocket instances,
        // which makes the cast hold.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(static_cast<QSslSocket *>(socket));
    });
}

bool MetarService::loadReports(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Adds to any reports already held; an empty file still succeeds.
    while (!file.atEnd())
        setReport(file.readLine());
    return true;
}

void MetarService::setReport(const QByteArray &report)
{
    const QByteArray line = report.trimmed();
    if (!line.isEmpty())
        m_reports.insert(airportOf(line), line);
}

bool MetarService::setCertificate(const QString &certificatePath, const QString &keyPath)
{
    const std::optional<QSslConfiguration> tls = peerhttp::serverTls(certificatePath, keyPath);
    if (!tls)
        return false;
    m_server.setSslConfiguration(*tls);
    return true;
}

quint16 MetarService::listen(quint16 port)
{
    if (m_server.sslConfiguration().localCertificate().isNull()
        || !m_server.listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server.serverPort();
}

bool MetarService::makeSelfSignedCertificate(const QString &certificatePath, const QString &keyPath)
{
    QProcess openssl;
    // "-nodes" leaves the key unencrypted, as serverTls needs.
    openssl.start("openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-days", "30", "-subj", "/CN=localhost", "-addext",
            "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", keyPath, "-out",
            certificatePath});
    // Closing stdin keeps openssl from waiting for input; a run that takes over 30 seconds counts
    // as failure.
    openssl.closeWriteChannel();
    const bool made = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit
        && openssl.exitCode() == 0;
    // Its progress output is noise; its complaints are not.
    if (!made)
        std::fputs(openssl.readAllStandardError().constData(), stderr);
    return made;
}

MetarService::Answer MetarService::answer(const QByteArray &target) const
{
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    // The query is taken as Latin-1 and percent-decoded per item, so "icao=kjfk" looks up "KJFK".
    const QUrlQuery query(QString::fromLatin1(mark < 0 ? QByteArray() : target.mid(mark + 1)));
    if (path == "/api/metar") {
        const QByteArray airport
            = query.queryItemValue("icao", QUrl::FullyDecoded).toUtf8().trimmed().toUpper();
        // An unknown airport still answers 200, with the body "NOT FOUND".
        return {200, m_reports.value(airport, "NOT FOUND")};
    }
    if (path == "/api/data/metar") {
        const QByteArray airport
            = query.queryItemValue("ids", QUrl::FullyDecoded).toUtf8().trimmed().toUpper();
        const auto report = m_reports.constFind(airport);
        // This endpoint signals an unknown airport with 204 and an empty body.
        if (report == m_reports.cend())
            return {204, {}};
        return {200, "METAR " + *report + "\n"};
    }
    return {404, "Not Found"};
}

void MetarService::serve(QSslSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    peerhttp::readRequests(
        socket, maxRequestBytes,
        [this, socket](const peerhttp::Request &request) {
            m_lastRequestHead = request.head;
            ++m_requestCount;
            // The request is counted before replying; any method other than GET gets 400.
            reply(socket, request.method == "GET" ? answer(request.target) : badRequest);
        },
        [socket] { reply(socket, badRequest); });
}
