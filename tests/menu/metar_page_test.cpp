// The menu FMC's METAR page end to end: keys and scratchpad, a real download from our own
// service or the weather centre's stand-in on loopback, and what the screen shows.
#include "menu_test_support.h"
#include "metar_test_support.h"

#include "menu/TWSKYMETAR.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUScreen.h"

#include <QSettings>

#include <functional>

namespace menu_test {
namespace {

using metar_test::answerOf;
using metar_test::egll;
using metar_test::kjfk;
using metar_test::MetarPeers;

// The report fills six screen rows from row 6, so rows 6 to 11 hold report text and row 12 below
// them holds either the error or the REFRESH prompt.
constexpr int reportRows = 6;

class MetarPage : public MenuTest {
protected:
    // The peers member is built before this body runs, so the download URL already points at the
    // loopback service when the application starts and the page opens.
    MetarPage()
    {
        started();
        press("METAR");
    }

    // Types the airport and presses the key beside the airport line.
    void enter(const char *airport)
    {
        type(airport);
        pressLeft(1);
    }
    // Writes the scratchpad as it is, lower case included, and presses the key.
    void enterAsWritten(const char *scratchpadText)
    {
        // The scratchpad is the screen's last row; writing it directly keeps case and inner blanks
        // exactly as given, so the page's own clean-up of the entry is what gets tested.
        panel->screen()->setLeftLine(panel->numberOfScreenRows() - 1, scratchpadText);
        pressLeft(1);
    }

    bool waitForAnswer()
    {
        // The page holds a download in metar() only while one runs, so this returns true once that
        // goes back to null and false if 30 seconds pass first.
        return waitUntil([&] { return panel->metar() == nullptr; }, 30000);
    }

    // The report rows of the page shown, joined by a blank as they were wrapped at blanks.
    QString shownReport() const
    {
        // Blank rows are skipped and the rest joined by one blank, so the rows "KJFK 121651Z
        // 27015KT 10SM" and "FEW250 24/12 A2992" give back kjfk exactly.
        QStringList rows;
        for (int r = 6; r < 6 + reportRows; ++r) {
            if (!row(r).trimmed().isEmpty())
                rows.append(row(r).trimmed());
        }
        return rows.join(' ');
    }

    // Reads the remembered airport from the settings file rather than from the panel, which shows
    // whether the entry was written through; an unset key gives an empty string.
    QString storedAirport() const { return QSettings().value("TWRCDUMETARICAO").toString(); }

    // The error on its row; the key below it tries again only while there is an airport.
    void expectError(const char *text)
    {
        // The trimmed comparison checks the words, and the untrimmed startsWith below checks that
        // the leading blanks are kept, so the message is indented rather than centred.
        EXPECT_EQ(row(12).trimmed(), QString::fromLatin1(text).trimmed());
        EXPECT_TRUE(row(12).startsWith(QString::fromLatin1(text)));
        // Column 2 is the message's first letter after its two leading blanks, so its colour and
        // size are those of the message and not of padding.
        EXPECT_EQ(cell(12, 2).colour, packed(TWAPPColour::orangeColour()));
        EXPECT_EQ(cell(12, 2).fsize, 23);
        if (panel->metarIcao().isEmpty())
            EXPECT_EQ(panel->rightButtonWithIndex(5)->buttonDelegate(), nullptr);
        else
            EXPECT_EQ(panel->rightButtonWithIndex(5)->buttonSelector(), "reloadMETAR");
    }

    void expectRefreshOffered()
    {
        // The endsWith check pins the prompt to the right edge of the row, beside right key 5.
        EXPECT_EQ(row(12).trimmed(), "REFRESH >");
        EXPECT_TRUE(row(12).endsWith("REFRESH >"));
        EXPECT_EQ(panel->rightButtonWithIndex(5)->buttonSelector(), "reloadMETAR");
    }

    MetarPeers peers;
};

TEST_F(MetarPage, EnteredAirportIsDownloadedShownAndRemembered)
{
    EXPECT_EQ(row(0).trimmed(), "METAR REPORT FOR:");
    EXPECT_EQ(cell(0, 2).colour, packed(TWAPPColour::yellowColour()));
    EXPECT_EQ(row(3).trimmed(), "AIRPORT ID");
    EXPECT_EQ(cell(3, 2).fsize, 20);
    EXPECT_EQ(row(4).trimmed(), "< ____");
    EXPECT_TRUE(row(12).trimmed().isEmpty());

    enter("KJFK");
    EXPECT_EQ(row(4).trimmed(), "< KJFK");
    EXPECT_EQ(storedAirport(), "KJFK");
    ASSERT_TRUE(waitForAnswer());
    // Wrapped at a blank.
    ASSERT_EQ(panel->numberOfScreenCols(), 25);
    EXPECT_EQ(row(6).trimmed(), "KJFK 121651Z 27015KT 10SM");
    EXPECT_EQ(row(7).trimmed(), "FEW250 24/12 A2992");
    expectRefreshOffered();

    // A new start of the application downloads the remembered airport's report again.
    restart();
    started();
    // The remembered airport is loaded at start-up, before the page is opened again.
    EXPECT_EQ(panel->metarIcao(), "KJFK");
    press("METAR");
    EXPECT_EQ(row(4).trimmed(), "< KJFK");
    // Opening the page is what starts the download of the remembered airport's report.
    ASSERT_NE(panel->metar(), nullptr);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(shownReport(), kjfk);
    // One request from the first entry and one from the page opened after the restart.
    EXPECT_EQ(peers.service.requestCount(), 2);
}

TEST_F(MetarPage, AirportEntries)
{
    const struct {
        const char *scratchpad;
        const char *airport; // none: refused
    } cases[] = {
        {"  kjfk  ", "KJFK"},
        {"K J F K", "KJFK"},
        {"KJF", nullptr},
        {"KJFK1", nullptr},
        {"KJ1K", nullptr},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scratchpad);
        // Each case starts with EGLL's report on screen, so the test can see whether the entry
        // drops it.
        enter("EGLL");
        ASSERT_TRUE(waitForAnswer());
        ASSERT_EQ(shownReport(), egll);

        enterAsWritten(c.scratchpad);
        // The old report goes; a new airport's is on its way.
        EXPECT_EQ(shownReport(), c.airport && *c.airport ? "LOADING..." : "");
        EXPECT_TRUE(scratchpad().trimmed().isEmpty());
        if (!c.airport) {
            expectError("  INVALID AIRPORT ID");
            EXPECT_EQ(row(4).trimmed(), "< ____");
            EXPECT_EQ(panel->metar(), nullptr);
            // A refused entry blanks the airport line but leaves the remembered airport as it was.
            EXPECT_EQ(storedAirport(), "EGLL");
        } else if (*c.airport) {
            EXPECT_EQ(storedAirport(), c.airport);
            ASSERT_TRUE(waitForAnswer());
            // Both accepted entries come out as KJFK, so the service answers with kjfk's report.
            EXPECT_EQ(shownReport(), kjfk);
            expectRefreshOffered();
        } else {
            // An empty entry clears the airport everywhere and shows no error and no prompt.
            EXPECT_EQ(row(4).trimmed(), "< ____");
            EXPECT_EQ(panel->metar(), nullptr);
            EXPECT_EQ(storedAirport(), "");
            EXPECT_TRUE(row(12).trimmed().isEmpty());
        }
    }
}

TEST_F(MetarPage, UnknownAirportIsForgottenWithEitherSource)
{
    for (const bool weatherCenter : {false, true}) {
        SCOPED_TRACE(weatherCenter ? "weather centre" : "own service");
        if (weatherCenter) {
            peers.useWeatherCenter();
            // With the weather centre as the source, a 204 with an empty body is what stands for
            // an unknown airport.
            peers.standIn.answerWith(answerOf(204, ""));
        }
        enter("ZZZZ");
        EXPECT_EQ(storedAirport(), "ZZZZ");
        ASSERT_TRUE(waitForAnswer());
        expectError("  AIRPORT ID NOT FOUND");
        EXPECT_EQ(row(4).trimmed(), "< ____");
        // An unknown airport is forgotten on the panel and in the settings, and no report text is
        // kept.
        EXPECT_EQ(panel->metarIcao(), "");
        EXPECT_EQ(storedAirport(), "");
        EXPECT_FALSE(panel->metarText());

        // The error shows once.
        press("MENU");
        // Coming back clears the error, and with no airport left nothing is downloaded.
        press("METAR");
        EXPECT_TRUE(row(12).trimmed().isEmpty());
    }
}

TEST_F(MetarPage, FailuresKeepThePreviousReport)
{
    // The body is 13 + 600 = 613 bytes.
    const QByteArray tooLong = "KJFK 121651Z " + QByteArray(600, 'X');
    const struct {
        const char *name;
        std::function<void(MetarPeers &)> fail;
    } cases[] = {
        {"service down", [](MetarPeers &p) { p.useServiceThatIsDown(); }},
        {"service that cannot be asked",
            [](MetarPeers &) { qputenv("RCDU_METAR_SERVICE_URL", "ftp://127.0.0.1:1"); }},
        {"server error",
            [](MetarPeers &p) {
                p.useStandInAsService();
                p.standIn.answerWith(answerOf(500, "KJFK 121651Z 27015KT"));
            }},
        {"HTML answer",
            [](MetarPeers &p) {
                p.useStandInAsService();
                p.standIn.answerWith(answerOf(200, "<html><body>Bad gateway</body></html>"));
            }},
        {"answer too long for a report",
            [&](MetarPeers &p) {
                p.useStandInAsService();
                p.standIn.answerWith(answerOf(200, tooLong));
            }},
        {"weather centre error",
            [](MetarPeers &p) {
                p.useWeatherCenter();
                p.standIn.answerWith(answerOf(503, "busy"));
            }},
    };
    // One good download first, so each failure can be checked against a report that is already
    // kept.
    enter("KJFK");
    ASSERT_TRUE(waitForAnswer());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.fail(peers);
        // Coming back to the page downloads again and shows the report meanwhile.
        press("MENU");
        press("METAR");
        // Opening the page starts a new download while the kept report stays on screen.
        EXPECT_NE(panel->metar(), nullptr);
        EXPECT_EQ(shownReport(), kjfk);
        ASSERT_TRUE(waitForAnswer());
        expectError("  SERVICE UNAVAILABLE");
        EXPECT_EQ(shownReport(), kjfk);
        EXPECT_EQ(panel->metarIcao(), "KJFK");
        EXPECT_EQ(storedAirport(), "KJFK");

        // Each case points the download somewhere else, so the next case starts from the working
        // service.
        peers.useService();
    }
}

TEST_F(MetarPage, ServiceThatNeverAnswersOrKeepsDrippingTimesOut)
{
    // TWSKYMETAR::setTimeLimit holds for the rest of the program, so the MetarPeers destructor
    // sets it back to 0.0.
    TWSKYMETAR::setTimeLimit(0.3);
    peers.useStandInAsService();
    LoopbackHttpAnswer never;
    never.never = true;
    LoopbackHttpAnswer dripping;
    // With dripMs set, data keeps arriving every 50 ms, so only the overall limit can end the
    // download.
    dripping.dripMs = 50;
    qsizetype asked = 0;
    for (const LoopbackHttpAnswer &answer : {never, dripping}) {
        peers.standIn.answerWith(answer);
        enter("KJFK");
        // Waiting until the request has arrived shows the failure came from the time limit and not
        // from a refused connection; asked goes up by one for each kind of answer.
        ASSERT_TRUE(peers.standIn.waitForRequests(++asked));
        ASSERT_TRUE(waitForAnswer());
        expectError("  SERVICE UNAVAILABLE");
        EXPECT_EQ(storedAirport(), "KJFK");
    }
}

TEST_F(MetarPage, ServiceInClearTextElsewhereIsRefused)
{
    // A plain http URL to a host other than loopback is refused with a message of its own, while
    // the airport is still remembered.
    qputenv("RCDU_METAR_SERVICE_URL", "http://192.0.2.1/");
    enter("KJFK");
    ASSERT_TRUE(waitForAnswer());
    expectError("  SERVICE NEEDS HTTPS");
    EXPECT_EQ(storedAirport(), "KJFK");
}

TEST_F(MetarPage, LongReportIsShownAPageAtATime)
{
    // Eight rows of 25 columns: six on the first page, two on the second.
    const QByteArray report
        = "KLAX 121653Z 25012KT 10SM FEW250 BKN300 22/12 A2990 RMK AO2 "
          "SLP125 T02220122 10239 20178 58004 $ "
          "WX DATA FROM A LONG AUTOMATED REPORT VERYLONGWORDWITHOUTANYBLANKINIT";
    peers.service.setReport(report);
    enter("KLAX");
    ASSERT_TRUE(waitForAnswer());
    const QStringList firstPage
        = {"KLAX 121653Z 25012KT 10SM", "FEW250 BKN300 22/12 A2990", "RMK AO2 SLP125 T02220122",
            "10239 20178 58004 $ WX", "DATA FROM A LONG", "AUTOMATED REPORT"};
    // A word longer than a row starts a row of its own and is cut at its end.
    const QStringList secondPage = {"VERYLONGWORDWITHOUTANYBLA", "NKINIT"};
    // rows.value(r) gives an empty string past the list's end, so rows 2 to 5 of the second page
    // must be blank.
    const auto expectPage = [&](const char *indicator, const QStringList &rows) {
        EXPECT_TRUE(row(0).endsWith(indicator)) << row(0).toStdString();
        EXPECT_TRUE(row(0).startsWith("  METAR REPORT FOR:"));
        for (int r = 0; r < reportRows; ++r)
            EXPECT_EQ(row(6 + r).trimmed(), rows.value(r)) << r;
        expectRefreshOffered();
    };
    expectPage(" 1/2", firstPage);
    press("NEXT PAGE");
    expectPage(" 2/2", secondPage);
    // NEXT PAGE on the last page and PREV PAGE on the first leave the page as it is.
    press("NEXT PAGE");
    expectPage(" 2/2", secondPage);
    press("PREV PAGE");
    expectPage(" 1/2", firstPage);
    press("PREV PAGE");
    expectPage(" 1/2", firstPage);

    // A short report has one page and no number.
    const char *shortReport = "KLAX 121753Z 26010KT 10SM CLR 21/11 A2991";
    peers.service.setReport(shortReport);
    press("NEXT PAGE");
    // Refreshing from page 2 downloads the short report, which then shows on one page with no page
    // number in the title.
    pressRight(5);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(row(0).trimmed(), "METAR REPORT FOR:");
    EXPECT_EQ(shownReport(), shortReport);
}

TEST_F(MetarPage, AFailedDownloadCanBeTriedAgain)
{
    peers.useServiceThatIsDown();
    enter("KJFK");
    EXPECT_EQ(row(6).trimmed(), "LOADING...");
    ASSERT_TRUE(waitForAnswer());
    expectError("  SERVICE UNAVAILABLE");
    // Nothing was downloaded before, so the failure leaves the report rows blank.
    EXPECT_TRUE(shownReport().isEmpty());

    peers.useService();
    // The airport was kept after the failure, so right key 5 can try it again.
    pressRight(5);
    EXPECT_EQ(row(6).trimmed(), "LOADING...");
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(shownReport(), kjfk);
    expectRefreshOffered();
}

TEST_F(MetarPage, RefreshDropsTheReportAndDownloadsAgain)
{
    enter("EGLL");
    ASSERT_TRUE(waitForAnswer());
    pressRight(5);
    // A refresh clears the old report and the old prompt straight away, before the answer comes.
    EXPECT_EQ(shownReport(), "LOADING...");
    EXPECT_TRUE(row(12).trimmed().isEmpty());
    ASSERT_NE(panel->metar(), nullptr);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(shownReport(), egll);
    EXPECT_EQ(peers.service.requestCount(), 2);

    // A download that cannot even start still says so.
    qputenv("RCDU_METAR_SERVICE_URL", "ftp://127.0.0.1:1");
    pressRight(5);
    // Even a download that fails before any request ends with metar() back at null, so
    // waitForAnswer still returns.
    ASSERT_TRUE(waitForAnswer());
    expectError("  SERVICE UNAVAILABLE");
}

TEST_F(MetarPage, ReportArrivingAfterThePageWasLeftIsKept)
{
    peers.useWeatherCenter();
    // The answer comes 300 ms late with a "METAR " prefix and a line end, which the kept text must
    // not include.
    peers.standIn.answerWith(answerOf(200, QByteArray("METAR ") + kjfk + "\n", 300));
    enter("KJFK");
    press("MENU");
    ASSERT_TRUE(waitForAnswer());
    // The late answer does not pull the panel back to the METAR page.
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Menu);
    EXPECT_EQ(row(2).trimmed(), "< IDENT");
    ASSERT_TRUE(panel->metarText());
    EXPECT_EQ(*panel->metarText(), kjfk);

    press("METAR");
    EXPECT_EQ(shownReport(), kjfk);
    EXPECT_NE(panel->metar(), nullptr);
    ASSERT_TRUE(waitForAnswer());
    // Opening the page again shows the kept report at once and asks again, so two requests in all.
    EXPECT_EQ(peers.standIn.requests().size(), 2);
}

} // namespace
} // namespace menu_test
