// TWSKYMETAR against real HTTPS servers on loopback: our own kind of service and the public
// weather centre's kind.
#include "menu/TWSKYMETAR.h"
#include "metar_test_support.h"
#include "peak_memory.h"
#include "wait_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace metar_test;

// What the stand-in answers, and what the download makes of it.
struct AnswerCase {
    // Label shown by SCOPED_TRACE when a case fails.
    const char *name;
    int status;
    QByteArray body;
    // Expected metarState; Ready also means the one callback is expected to be "finish", and any
    // other state means "fail".
    qint64 state;
    // Expected mText after the answer, which may hold the failed text or be empty.
    QByteArray text;
};

// Fixture: settings in a temporary folder, loopback HTTPS peers, and a recorder as the download's
// delegate.
class MetarDownload : public ::testing::Test {
protected:
    // Points QSettings at INI files in the temporary folder, so stored service URLs never leave
    // the test.
    MetarDownload()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Remote CDU Tests"));
        QCoreApplication::setApplicationName(QStringLiteral("metar_test"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    }

    // Downloads the airport's report and waits for the one callback.
    std::unique_ptr<TWSKYMETAR> download(const char *airport)
    {
        auto metar = std::make_unique<TWSKYMETAR>(QString::fromLatin1(airport));
        metar->setDelegate(&recorder);
        // Starting returns the object itself, and the state is Downloading at once; the callback
        // comes later from the event loop.
        EXPECT_EQ(metar->startMETARDownload(), metar.get());
        EXPECT_EQ(metar->metarState(), TWSKYMETAR::Downloading);
        // Waits up to 20 seconds for the callback, and expects the delegate to be cleared once it
        // has come.
        EXPECT_TRUE(waitUntil([&] { return !recorder.events.isEmpty(); }, 20000));
        EXPECT_EQ(metar->delegate(), nullptr);
        return metar;
    }

    template<std::size_t Count> void expectAnswersRead(const AnswerCase (&cases)[Count])
    {
        for (const AnswerCase &c : cases) {
            SCOPED_TRACE(c.name);
            peers.standIn.answerWith(answerOf(c.status, c.body));
            recorder.events.clear();
            const auto metar = download("KJFK");
            EXPECT_EQ(
                recorder.events, QStringList {c.state == TWSKYMETAR::Ready ? "finish" : "fail"});
            EXPECT_EQ(metar->metarState(), c.state);
            EXPECT_EQ(QByteArray(metar->mText()), c.text);
            // Even a failed download gets an expiry.
            EXPECT_GT(metar->metarExpiry(), 0);
        }
    }

    QTemporaryDir settingsFolder;
    MetarPeers peers;
    MetarRecorder recorder;
};

TEST_F(MetarDownload, OwnServiceReportIsReadyFreshAndDecoded)
{
    // The expiry must fall between before + 300 and now + 300, that is five minutes after the
    // report came in.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto metar = download("KJFK");
    EXPECT_EQ(recorder.events, QStringList {"finish"});
    EXPECT_TRUE(metar->metarIsReady());
    EXPECT_STREQ(metar->mText(), kjfk);
    EXPECT_GE(metar->metarExpiry(), before + 300);
    EXPECT_LE(metar->metarExpiry(), QDateTime::currentSecsSinceEpoch() + 300);
    EXPECT_FALSE(metar->metarExpired());
    EXPECT_EQ(metar->temperature(), 24);
    EXPECT_EQ(metar->windDirection(), 270);
    EXPECT_EQ(metar->windSpeed(), 15);
    EXPECT_NEAR(metar->pressureInHg(), 29.92f, 1e-4);

    // The request of our own kind of service, identity included.
    const QByteArray head = peers.service.lastRequestHead();
    // The own service is asked with GET /api/metar?icao= and identity headers, but no signature
    // header.
    EXPECT_TRUE(head.startsWith("GET /api/metar?icao=KJFK HTTP/1.1\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nTWDeviceID: ")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nTWSystemName: ")) << head.constData();
    EXPECT_FALSE(head.contains("TWSignature")) << head.constData();
}

TEST_F(MetarDownload, AnswersOfOurOwnKindOfService)
{
    peers.useStandInAsService();
    // The report is 13 + 499 = 512 bytes; 511 is the longest kept, and one byte more fails with
    // empty text.
    const QByteArray longReport = "KJFK 121651Z " + QByteArray(499, 'X');
    // A 200 answer reading NOT FOUND, ending in NIL or holding HTML fails but keeps its text,
    // while a 500 fails with none. Each line break becomes one blank, so "\r\n" gives two.
    const AnswerCase cases[] = {
        {"unknown airport", 200, "NOT FOUND", TWSKYMETAR::Failed, "NOT FOUND"},
        {"missing report", 200, "KJFK 121651Z NIL", TWSKYMETAR::Failed, "KJFK 121651Z NIL"},
        {"line breaks become blanks", 200, "KJFK 121651Z\r\n27015KT\n", TWSKYMETAR::Ready,
            "KJFK 121651Z  27015KT "},
        {"HTML page", 200, "<html><body>Gateway error</body></html>", TWSKYMETAR::Failed,
            "<html><body>Gateway error</body></html>"},
        {"server error", 500, "KJFK 121651Z 27015KT", TWSKYMETAR::Failed, ""},
        {"longest report", 200, longReport.left(511), TWSKYMETAR::Ready, longReport.left(511)},
        // Too long to be a report: a failure, not an empty report shown as ready.
        {"too long", 200, longReport, TWSKYMETAR::Failed, ""},
    };
    expectAnswersRead(cases);
}

TEST_F(MetarDownload, WeatherCenterAnswersReadAsOurServicesWould)
{
    peers.useWeatherCenter();
    // A leading METAR or SPECI and the trailing newline are dropped. No content or a lone newline
    // reads as NOT FOUND, as the own service says for an unknown airport.
    const AnswerCase cases[] = {
        {"report", 200, QByteArray("METAR ") + kjfk + "\n", TWSKYMETAR::Ready, kjfk},
        {"special report", 200, QByteArray("SPECI ") + egll + "\n", TWSKYMETAR::Ready, egll},
        {"bare report", 200, QByteArray(kjfk) + "\n", TWSKYMETAR::Ready, kjfk},
        {"no content", 204, "", TWSKYMETAR::Failed, "NOT FOUND"},
        {"empty answer", 200, "\n", TWSKYMETAR::Failed, "NOT FOUND"},
        {"server error", 500, "", TWSKYMETAR::Failed, ""},
    };
    expectAnswersRead(cases);

    // One station's raw report, and nothing that identifies the device to a third party.
    const LoopbackHttpRecord &request = peers.standIn.requests().last();
    const QByteArray target = request.target;
    EXPECT_TRUE(target.startsWith("/api/data/metar?")) << target.constData();
    // Parses only the query after the "?" of the recorded target.
    const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
    EXPECT_EQ(query.queryItemValue("ids"), "KJFK");
    EXPECT_EQ(query.queryItemValue("format"), "raw");
    for (const char *header :
        {"TWDeviceID", "TWDeviceType", "TWAppID", "TWAppVersion", "TWSystemName", "TWAppName"})
        EXPECT_FALSE(request.hasHeader(header)) << header;
}

TEST_F(MetarDownload, OwnServiceComesFromTheEnvironmentOrElseTheSetting)
{
    peers.standIn.answerWith(answerOf(200, "EDDF 121650Z 25010KT 9999 FEW030 Q1018"));
    peers.useWeatherCenter();
    QSettings().setValue("TWRCDUMETARURL", peers.standIn.url(QStringLiteral("/")));
    download("EDDF");
    ASSERT_EQ(peers.standIn.requests().size(), 1);
    EXPECT_EQ(peers.standIn.requests().last().target, "/api/metar?icao=EDDF");

    // The environment wins over the setting.
    peers.useService();
    recorder.events.clear();
    const auto metar = download("KJFK");
    EXPECT_STREQ(metar->mText(), kjfk);
    EXPECT_EQ(peers.standIn.requests().size(), 1);
}

TEST_F(MetarDownload, StartsOnceAndOnlyWithAnAirport)
{
    EXPECT_EQ(TWSKYMETAR::metarForAirportID(QString()), nullptr);
    // A default-built object has no airport: starting returns null and the state stays New.
    TWSKYMETAR none;
    none.setDelegate(&recorder);
    EXPECT_EQ(none.startMETARDownload(), nullptr);
    EXPECT_EQ(none.metarState(), TWSKYMETAR::New);

    const std::unique_ptr<TWSKYMETAR> metar = TWSKYMETAR::metarForAirportID("EGLL");
    ASSERT_NE(metar, nullptr);
    metar->setDelegate(&recorder);
    EXPECT_EQ(metar->startMETARDownload(), metar.get());
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.isEmpty(); }));
    EXPECT_EQ(recorder.events, QStringList {"finish"});
    // Exactly one request reached the service for EGLL.
    EXPECT_EQ(peers.service.requestCount(), 1);
    EXPECT_EQ(metar->windSpeed(), 16);
}

TEST_F(MetarDownload, ServiceThatCannotBeAskedFailsOnTheNextPass)
{
    // A scheme the download cannot use fails at once, yet the "fail" callback waits for the next
    // event-loop pass.
    qputenv("RCDU_METAR_SERVICE_URL", "ftp://127.0.0.1:1");
    TWSKYMETAR metar(QStringLiteral("KJFK"));
    metar.setDelegate(&recorder);
    EXPECT_EQ(metar.startMETARDownload(), &metar);
    EXPECT_EQ(metar.metarState(), TWSKYMETAR::Failed);
    EXPECT_TRUE(recorder.events.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.isEmpty(); }));
    EXPECT_EQ(recorder.events, QStringList {"fail"});
}

TEST_F(MetarDownload, FloodsAndDripsAreCutOffAsTheyStream)
{
    LoopbackHttpAnswer flood;
    // A 256 MiB chunked body and a reply that drips every 50 ms, both cut off by the 0.5 s time
    // limit.
    flood.chunkedBytes = 256 * 1024 * 1024;
    LoopbackHttpAnswer dripping;
    dripping.dripMs = 50;
    TWSKYMETAR::setTimeLimit(0.5);
    for (const bool ownService : {true, false}) {
        SCOPED_TRACE(ownService ? "own service" : "weather centre");
        if (ownService)
            peers.useStandInAsService();
        else
            peers.useWeatherCenter();
        for (const LoopbackHttpAnswer &answer : {flood, dripping}) {
            peers.standIn.answerWith(answer);
            recorder.events.clear();
            const long before = peakResidentMegabytes();
            const auto metar = download("KJFK");
            EXPECT_EQ(recorder.events, QStringList {"fail"});
            EXPECT_EQ(metar->metarState(), TWSKYMETAR::Failed);
            EXPECT_STREQ(metar->mText(), "");
            // Peak resident memory grows by less than 16 MB, so the flood is not kept whole.
            EXPECT_LT(peakResidentMegabytes() - before, 16);
        }
    }
}

TEST_F(MetarDownload, PlainHttpOnlyToThisMachine)
{
    // Refused before anything is looked up or sent: no connection is needed to tell.
    for (const char *url :
        {"http://192.0.2.1", "http://metar.example.com:8080/base", "HTTP://10.0.0.1/"}) {
        SCOPED_TRACE(url);
        // Each URL is set as the service through the environment.
        qputenv("RCDU_METAR_SERVICE_URL", url);
        recorder.events.clear();
        TWSKYMETAR metar(QStringLiteral("KJFK"));
        metar.setDelegate(&recorder);
        EXPECT_EQ(metar.startMETARDownload(), &metar);
        EXPECT_EQ(metar.metarState(), TWSKYMETAR::Failed);
        // The refusal is reported by its own flag as well as by the Failed state.
        EXPECT_TRUE(metar.refusedInsecureService());
        ASSERT_TRUE(waitUntil([&] { return !recorder.events.isEmpty(); }));
        EXPECT_EQ(recorder.events, QStringList {"fail"});
    }

    // Plain http to this machine is a local service's own business.
    LoopbackHttpServer plain;
    plain.answerWith(answerOf(200, kjfk));
    qputenv("RCDU_METAR_SERVICE_URL", plain.url(QString()).toUtf8());
    recorder.events.clear();
    const auto metar = download("KJFK");
    EXPECT_EQ(recorder.events, QStringList {"finish"});
    EXPECT_FALSE(metar->refusedInsecureService());
    EXPECT_STREQ(metar->mText(), kjfk);
}

TEST_F(MetarDownload, KnownTextIsReadyForFiveMinutes)
{
    // Text given directly is ready at once. Its expiry counts from now, not from the mTime of
    // 1234.
    const auto metar = TWSKYMETAR::metarWithText(egll, 1234);
    EXPECT_TRUE(metar->metarIsReady());
    EXPECT_EQ(metar->mTime(), 1234);
    EXPECT_FALSE(metar->metarExpired());
    EXPECT_GE(metar->metarExpiry(), QDateTime::currentSecsSinceEpoch() + 299);
    EXPECT_EQ(metar->temperature(), -2);
    EXPECT_NEAR(metar->pressureHPa(), 1013.0f, 1e-3);

    const QByteArray tooLong(600, 'A');
    // Six hundred bytes are cut to 511, and null text reads back as an empty string.
    metar->setMText(tooLong.constData());
    EXPECT_EQ(qstrlen(metar->mText()), 511u);
    metar->setMText(nullptr);
    EXPECT_STREQ(metar->mText(), "");
}

} // namespace
