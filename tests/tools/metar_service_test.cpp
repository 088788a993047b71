// The METAR service program as a user runs it: started with a file of reports, it makes its
// certificate, prints its port and answers over HTTPS on loopback.
#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds on each wait for the service process or for a reply; the first start
// also has to make its certificate before it prints the port.
constexpr int waitMs = 30000;

// The status is 0 when the reply carried no HTTP status, because toInt on an empty attribute gives
// 0.
struct Reply {
    int status;
    QByteArray body;
};

class MetarServiceProgram : public ::testing::Test {
protected:
    // The reports mix a CRLF ending, an empty line and a lower-case station ended by a bare LF, so
    // the expected bodies below show that the line endings are dropped and the station is matched
    // as written.
    void SetUp() override
    {
        // An ASSERT failing in SetUp stops the test before its body runs.
        ASSERT_TRUE(folder.isValid());
        QFile reports(folder.filePath("reports.txt"));
        ASSERT_TRUE(reports.open(QIODevice::WriteOnly));
        reports.write("KJFK 121651Z 27015KT 10SM FEW250 24/12 A2992\r\n"
                      "\n"
                      "egll 121650Z AUTO 24008MPS 9999 M02/M05 Q1013\n");
    }

    // A test may leave the service running; killing it and waiting makes sure it has exited before
    // the fixture's temporary folder is removed.
    void TearDown() override
    {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished(waitMs);
        }
    }

    // Starts the program and answers the port it printed; 0 when it did not start.
    quint16 start(const QStringList &extra = {})
    {
        // Keeps stderr out of the read channel, so the first line read below is the one the
        // program printed on stdout.
        service.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 lets the program take any free port, which is why the port has to be read back
        // from its output. The certificate and key paths point into the empty folder, so on a
        // first start the program has to write those files itself.
        service.start(METAR_SERVICE_PROGRAM,
            QStringList {"--port", "0", "--reports", folder.filePath("reports.txt"),
                "--certificate", certificatePath(), "--key", folder.filePath("key.pem")}
                + extra);
        if (!service.waitForStarted(waitMs))
            return 0;
        // waitForReadyRead can return with only part of a line, so the loop waits until a whole
        // line is there.
        while (!service.canReadLine()) {
            if (!service.waitForReadyRead(waitMs))
                return 0;
        }
        const QByteArray line = service.readLine().trimmed();
        // The line must read like "https 8443": mid(6) leaves "8443" and gives 8443. toUInt gives
        // 0 for anything that is not a number, and the caller treats 0 as a failed start.
        if (!line.startsWith("https "))
            return 0;
        return static_cast<quint16>(line.mid(6).toUInt());
    }

    QString certificatePath() const { return folder.filePath("certificate.pem"); }

    // The certificate file the program wrote becomes the only CA list. The request can therefore
    // succeed only if the server presents that certificate.
    Reply get(quint16 port, const QString &target)
    {
        QNetworkRequest request(QUrl(QString("https://127.0.0.1:%1%2").arg(port).arg(target)));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(certificatePath()));
        request.setSslConfiguration(tls);
        QNetworkReply *reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(reply->isFinished() || finished.wait(waitMs));
        const Reply result {
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        // The reply belongs to the manager, so it is handed back with deleteLater, which frees it
        // on a later pass of the event loop.
        reply->deleteLater();
        return result;
    }

    QTemporaryDir folder;
    QProcess service;
    QNetworkAccessManager network;
};

TEST_F(MetarServiceProgram, AnswersBothKindsOfRequestFromTheReportsFile)
{
    const quint16 port = start();
    ASSERT_NE(port, 0);

    // There are two request forms. /api/metar?icao= answers the stored line, or "NOT FOUND" with
    // status 200 for an unknown or absent station. /api/data/metar?ids=&format=raw prefixes "METAR
    // ", ends with a newline and answers 204 with no body for an unknown station, whatever the
    // order of its parameters. Any other path gets 404.
    const struct {
        const char *target;
        int status;
        QByteArray body;
    } cases[] = {
        {"/api/metar?icao=KJFK", 200, "KJFK 121651Z 27015KT 10SM FEW250 24/12 A2992"},
        {"/api/metar?icao=egll", 200, "egll 121650Z AUTO 24008MPS 9999 M02/M05 Q1013"},
        {"/api/metar?icao=XXXX", 200, "NOT FOUND"},
        {"/api/metar", 200, "NOT FOUND"},
        {"/api/data/metar?ids=KJFK&format=raw", 200,
            "METAR KJFK 121651Z 27015KT 10SM FEW250 24/12 A2992\n"},
        {"/api/data/metar?format=raw&ids=XXXX", 204, ""},
        {"/metar?icao=KJFK", 404, "Not Found"},
    };
    for (const auto &c : cases) {
        // Tags each failure with the target of the case that failed.
        SCOPED_TRACE(c.target);
        const Reply reply = get(port, c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
    }
}

TEST_F(MetarServiceProgram, KeepsTheCertificateFilesItWasGiven)
{
    // The first start has to create the certificate and key, leaving exactly one certificate in
    // the file.
    ASSERT_NE(start(), 0);
    const QList<QSslCertificate> made = QSslCertificate::fromPath(certificatePath());
    ASSERT_EQ(made.size(), 1);
    // The service must be stopped and finished before start() can run the same QProcess again.
    service.kill();
    service.waitForFinished(waitMs);

    // A client that trusts the first certificate trusts the second start too.
    const quint16 port = start();
    ASSERT_NE(port, 0);
    // The second start found both files already there and left the certificate unchanged.
    EXPECT_EQ(QSslCertificate::fromPath(certificatePath()), made);
    EXPECT_EQ(get(port, "/api/metar?icao=KJFK").status, 200);
}

TEST_F(MetarServiceProgram, RefusesAMissingReportsFile)
{
    // Without certificate arguments and with a reports path that does not exist, the program has
    // to exit on its own within the wait and with a nonzero code.
    service.start(
        METAR_SERVICE_PROGRAM, {"--port", "0", "--reports", folder.filePath("missing.txt")});
    ASSERT_TRUE(service.waitForFinished(waitMs));
    EXPECT_NE(service.exitCode(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    // QSignalSpy::wait and QNetworkAccessManager both need a running core application to process
    // events.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
