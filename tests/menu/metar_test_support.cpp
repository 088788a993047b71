/*
 * Sets up the two loopback METAR sources for the tests and the certificates the downloads trust. A
 * self-signed certificate for MetarService and standIn's certificate are written into one bundle,
 * and RCDU_EXTRA_CA_CERTIFICATES names that bundle. MetarPeers starts both servers, gives the
 * service the two reports and points downloads at it. Its use* methods then switch the source by
 * setting or clearing RCDU_METAR_SERVICE_URL and the weather centre URL. The destructor undoes
 * these settings so the next test starts from the same state.
 */
#include "metar_test_support.h"

#include "menu/TWSKYMETAR.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace metar_test {

namespace {

// Our service's certificate, made once per test program, and the bundle of the certificates
// the downloads trust.
struct Certificates {
    Certificates()
    {
        certificate = folder.filePath("service.crt");
        key = folder.filePath("service.key");
        made = MetarService::makeSelfSignedCertificate(certificate, key);
        QFile bundleFile(folder.filePath("trusted.pem"));
        QFile ours(certificate);
        QFile standIns(LoopbackHttpServer::certificatePath());
        if (made && bundleFile.open(QIODevice::WriteOnly) && ours.open(QIODevice::ReadOnly)
            && standIns.open(QIODevice::ReadOnly)) {
            // The newline keeps the second certificate's first line from joining the last line of
            // the first.
            bundleFile.write(ours.readAll() + '\n' + standIns.readAll());
            bundle = bundleFile.fileName();
        }
    }

    QTemporaryDir folder;
    QString certificate;
    QString key;
    QString bundle;
    bool made = false;
};

const Certificates &certificates()
{
    // A function-local static is built on the first call only, so each test program makes the
    // certificate once, and its folder lasts until the program exits.
    static const Certificates made;
    return made;
}

} // namespace

MetarPeers::MetarPeers()
{
    const Certificates &trusted = certificates();
    EXPECT_TRUE(trusted.made && !trusted.bundle.isEmpty());
    qputenv("RCDU_EXTRA_CA_CERTIFICATES", trusted.bundle.toUtf8());
    EXPECT_TRUE(service.setCertificate(trusted.certificate, trusted.key));
    service.setReport(kjfk);
    service.setReport(egll);
    // Port 0 lets the system pick a free port; a returned 0 means listening failed.
    servicePort = service.listen(0);
    EXPECT_NE(servicePort, 0);
    EXPECT_TRUE(standIn.isListening());
    useService();
}

MetarPeers::~MetarPeers()
{
    qunsetenv("RCDU_METAR_SERVICE_URL");
    TWSKYMETAR::setTimeLimit(0.0);
    // Whatever runs next must not reach the public source from a test.
    TWSKYMETAR::setWeatherCenterURL(QStringLiteral("https://127.0.0.1:1"));
}

void MetarPeers::useService()
{
    qputenv("RCDU_METAR_SERVICE_URL",
        QByteArray("https://127.0.0.1:") + QByteArray::number(servicePort));
}

void MetarPeers::useWeatherCenter()
{
    qunsetenv("RCDU_METAR_SERVICE_URL");
    TWSKYMETAR::setWeatherCenterURL(standIn.url(QString()));
}

void MetarPeers::useStandInAsService()
{
    qputenv("RCDU_METAR_SERVICE_URL", standIn.url(QString()).toUtf8());
}

void MetarPeers::useServiceThatIsDown()
{
    // Listening and then closing at once gives a port that nothing listens on, so a connection to
    // it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("RCDU_METAR_SERVICE_URL", QByteArray("https://127.0.0.1:") + QByteArray::number(port));
}

} // namespace metar_test
