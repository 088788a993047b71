#include "MetarService.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QUrlQuery>

#include <cstdio>

namespace {

// A request head longer than this is refused: nothing legitimate here comes near it.
constexpr qsizetype maxRequestHead = 8192;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Unknown";
    }
}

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
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(static_cast<QSslSocket *>(socket));
    });
}

bool MetarService::loadReports(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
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
    QFile certificateFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    const QSslCertificate certificate(&certificateFile, QSsl::Pem);
    QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        keyFile.seek(0);
        key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    }
    if (certificate.isNull() || key.isNull())
        return false;
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setLocalCertificate(certificate);
    m_tls.setPrivateKey(key);
    m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(m_tls);
    return true;
}

quint16 MetarService::listen(quint16 port)
{
    if (m_tls.localCertificate().isNull() || !m_server.listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server.serverPort();
}

bool MetarService::makeSelfSignedCertificate(const QString &certificatePath, const QString &keyPath)
{
    QProcess openssl;
    openssl.start("openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-days", "30", "-subj", "/CN=localhost", "-addext",
            "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", keyPath, "-out",
            certificatePath});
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
    const QUrlQuery query(QString::fromLatin1(mark < 0 ? QByteArray() : target.mid(mark + 1)));
    if (path == "/api/metar") {
        const QByteArray airport
            = query.queryItemValue("icao", QUrl::FullyDecoded).toUtf8().trimmed().toUpper();
        return {200, m_reports.value(airport, "NOT FOUND")};
    }
    if (path == "/api/data/metar") {
        const QByteArray airport
            = query.queryItemValue("ids", QUrl::FullyDecoded).toUtf8().trimmed().toUpper();
        const auto report = m_reports.constFind(airport);
        if (report == m_reports.cend())
            return {204, {}};
        return {200, "METAR " + *report + "\n"};
    }
    return {404, "Not Found"};
}

void MetarService::serve(QSslSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QIODevice::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    readRequest(socket);
}

void MetarService::readRequest(QSslSocket *socket)
{
    if (socket->property("answered").toBool())
        return;
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    Answer reply {400, "Bad Request"};
    if (end < 0) {
        if (head.size() <= maxRequestHead) {
            socket->setProperty("head", head);
            return;
        }
    } else {
        head.truncate(end);
        m_lastRequestHead = head;
        ++m_requestCount;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        if (requestLine.size() == 3 && requestLine[0] == "GET")
            reply = answer(requestLine[1]);
    }
    socket->setProperty("answered", true);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\nConnection: close\r\n";
    if (reply.status != 204) {
        response += "Content-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    } else {
        response += "\r\n";
    }
    socket->write(response);
    socket->disconnectFromHost();
}
