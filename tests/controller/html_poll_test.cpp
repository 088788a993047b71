// The page poll against a real HTTP server on loopback.
#include "controller/TWRCDUHTMLPoll.h"
#include "loopback_http_server.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"
#include "peak_memory.h"
#include "wait_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QHostAddress loopback(QHostAddress::LocalHost);

// A one-cell page: the div id names row 0, column 0, so cell() reads back the first character of
// `text`, and the inline style gives the colour that the first test checks.
QByteArray pageWith(const char *text)
{
    return QByteArray("<div id=\"R00C00\" style=\"color:green;\">") + text + "</div>\n";
}

// Builds a canned reply for the loopback server. A non-zero delayMs holds the reply back, so a
// test can act while the fetch is still in flight.
LoopbackHttpAnswer answer(int status, const QByteArray &body, int delayMs = 0)
{
    LoopbackHttpAnswer made;
    made.status = status;
    made.body = body;
    made.delayMs = delayMs;
    return made;
}

class HTMLPoll : public ::testing::Test {
protected:
    // Every test needs the loopback server, so stopping here turns a bind failure into one clear
    // error instead of a string of time-outs.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Each poll is tied to this fixture's server port. Passing a short timeoutMs lets the time-out
    // tests finish in a fraction of a second.
    std::unique_ptr<TWRCDUHTMLPoll> makePoll(int timeoutMs = TWRCDUHTMLPoll::defaultTimeoutMs)
    {
        return std::make_unique<TWRCDUHTMLPoll>(server.port(), timeoutMs);
    }

    // Returns false if waitUntil gives up. Tests ASSERT on it, so the screen is never read while a
    // fetch may still be writing it.
    bool waitUntilIdle(const TWRCDUHTMLPoll &poll)
    {
        return waitUntil([&] { return !poll.isFetching(); });
    }

    char cell() const { return panel->screen()->characterAt(0, 0); }

    LoopbackHttpServer server;
    // The panel that fetched pages are copied into. Tests reset it or hand it out by raw pointer,
    // so the poll never owns it.
    std::unique_ptr<TWRCDU> panel {TWRCDU::create<TWRCDUP757>(QRectF(0, 0, 576, 768))};
};

} // namespace

TEST_F(HTMLPoll, AFetchPostsForThePageAndCopiesItIntoTheScreen)
{
    server.answerWith(answer(200, pageWith("A")));
    const auto poll = makePoll();
    // requestHTTPData returns true only when it starts a fetch, and isFetching is already true
    // before any reply has come back.
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    EXPECT_TRUE(poll->isFetching());
    ASSERT_TRUE(waitUntilIdle(*poll));

    EXPECT_EQ(cell(), 'A');
    EXPECT_EQ(panel->screen()->screen().matrix[0][0].colour, 0x00FF00FFu);
    // Exactly one request: a successful fetch is never retried or repeated.
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpRecord &sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/cdu.html");
    EXPECT_EQ(sent.header("Content-Length"), "0");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_TRUE(sent.body.isEmpty());
    // Only the presence of TWDeviceID is checked. Its value is left to the poll.
    EXPECT_TRUE(sent.hasHeader("TWDeviceID"));

    // The next page replaces this one.
    server.answerWith(answer(200, QByteArray("<div id=\"R00C01\">B</div>")));
    // The second page names only R00C01. The blank at (0, 0) below shows that a page replaces the
    // whole screen instead of being merged into it.
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));
    EXPECT_EQ(cell(), ' ');
    EXPECT_EQ(panel->screen()->characterAt(0, 1), 'B');
}

TEST_F(HTMLPoll, AHostThatNeverAnswersHoldsOneFetchUntilItTimesOut)
{
    // `never` makes the server accept the request and not answer it at all, so only the poll's own
    // time-out can end the fetch.
    server.answerWith([](const LoopbackHttpRecord &) {
        LoopbackHttpAnswer silence;
        silence.never = true;
        return silence;
    });
    const auto poll = makePoll(300);
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    // Waiting for the request to arrive makes sure the five refusals below happen while a fetch is
    // known to be in flight.
    ASSERT_TRUE(server.waitForRequests(1));
    for (int tick = 0; tick < 5; ++tick)
        EXPECT_FALSE(poll->requestHTTPData(panel.get(), loopback)) << "tick " << tick;
    EXPECT_EQ(server.requests().size(), 1);

    // With the 300 ms time-out the stuck fetch ends on its own. After that a new request is
    // accepted, and the server sees a second one.
    ASSERT_TRUE(waitUntilIdle(*poll)) << "the fetch times out";
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(server.waitForRequests(2));
}

TEST_F(HTMLPoll, AFailedFetchKeepsTheLastPage)
{
    server.answerWith(answer(200, pageWith("A")));
    const auto poll = makePoll();
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));
    ASSERT_EQ(cell(), 'A');

    // 404, 500 and even 204 all carry a page with X, yet none may reach the screen. Only a 200
    // replaces the page.
    for (const int status : {404, 500, 204}) {
        server.answerWith(answer(status, pageWith("X")));
        ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback)) << status;
        ASSERT_TRUE(waitUntilIdle(*poll)) << status;
        EXPECT_EQ(cell(), 'A') << status;
    }

    // Nobody listening at all.
    QTcpServer closed;
    // Binding and then closing yields a loopback port that was just freed, so a connection to it
    // is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    TWRCDUHTMLPoll refused(deadPort);
    // A refused connection still counts as a started fetch (true). It then ends idle with the
    // screen left as it was.
    ASSERT_TRUE(refused.requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(refused));
    EXPECT_EQ(cell(), 'A');
}

TEST_F(HTMLPoll, APageForAPanelThatNoLongerPollsIsDropped)
{
    // The 200 ms delay gives the test time to change or destroy the panel before the page arrives.
    server.answerWith(answer(200, pageWith("A"), 200));
    const auto poll = makePoll();

    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    panel->setUsesHTTPGet(false);
    ASSERT_TRUE(waitUntilIdle(*poll));
    EXPECT_EQ(cell(), ' ');

    // A panel replaced while its page was on the way.
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(server.waitForRequests(2));
    // The panel is freed while its page is on the way. The test only requires that the poll ends
    // idle afterwards.
    panel.reset();
    ASSERT_TRUE(waitUntilIdle(*poll));
}

TEST_F(HTMLPoll, ACancelledFetchEndsAtOnceAndSilently)
{
    // The cancelled fetch would be answered before the next one.
    int served = 0;
    server.answerWith([&served](const LoopbackHttpRecord &) {
        // The first request is answered after 50 ms with X, the second after 400 ms with A. If the
        // cancelled fetch were still live, X would arrive during the second fetch.
        return ++served == 1 ? answer(200, pageWith("X"), 50) : answer(200, pageWith("A"), 400);
    });
    const auto poll = makePoll();
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(server.waitForRequests(1));
    // cancel() takes effect at once: isFetching is false without waiting on the socket.
    poll->cancel();
    EXPECT_FALSE(poll->isFetching());

    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));
    EXPECT_EQ(cell(), 'A') << "only the fetch in flight reaches the screen";
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(HTMLPoll, NothingIsFetchedWithoutATargetOrAPanel)
{
    const auto poll = makePoll();
    // A null address, an IPv6 loopback address and a null panel are each refused, and no fetch is
    // started.
    EXPECT_FALSE(poll->requestHTTPData(panel.get(), QHostAddress()));
    EXPECT_FALSE(poll->requestHTTPData(panel.get(), QHostAddress(QHostAddress::LocalHostIPv6)));
    EXPECT_FALSE(poll->requestHTTPData(nullptr, loopback));
    EXPECT_FALSE(poll->isFetching());
}

TEST_F(HTMLPoll, AnOversizedPageIsDroppedAndTheLastOneKept)
{
    server.answerWith(answer(200, pageWith("A")));
    const auto poll = makePoll();
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));

    QByteArray huge = pageWith("X");
    // Adding maximumPageSize spaces pushes the body past the limit by the length of the page
    // itself.
    huge += QByteArray(TWRCDUHTMLPoll::maximumPageSize, ' ');
    server.answerWith(answer(200, huge));
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));
    EXPECT_EQ(cell(), 'A');

    // A flood is cut off as it streams: what it costs stays far below its size.
    LoopbackFloodServer flood;
    const auto flooded = std::make_unique<TWRCDUHTMLPoll>(flood.port());
    // Peak resident memory is sampled around the flood. Growth under 16 MB shows the body was not
    // buffered whole.
    const long before = peakResidentMegabytes();
    ASSERT_TRUE(flooded->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*flooded));
    EXPECT_LT(peakResidentMegabytes() - before, 16);
    EXPECT_EQ(cell(), 'A');
}

TEST_F(HTMLPoll, AHostThatKeepsDrippingIsEndedByTheDeadline)
{
    server.answerWith(answer(200, pageWith("A")));
    const auto poll = makePoll(300);
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));

    // A byte well within the inactivity time-out, every time.
    LoopbackHttpAnswer dripping;
    // With the 300 ms time-out, a byte every 50 ms keeps resetting the inactivity timer, so only
    // an overall deadline can end this fetch.
    dripping.dripMs = 50;
    server.answerWith(dripping);
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll)) << "the fetch outlived its deadline";
    EXPECT_EQ(cell(), 'A');
}

TEST_F(HTMLPoll, RedirectsStayWithTheSimulatorHost)
{
    LoopbackHttpServer elsewhere;
    elsewhere.answerWith(answer(200, pageWith("E")));
    const QByteArray otherHost
        = QStringLiteral("http://localhost:%1/cdu.html").arg(elsewhere.port()).toUtf8();
    // The first ask for /cdu.html is sent on to /moved.html on the same server, which then answers
    // with the A page.
    server.answerWith([&](const LoopbackHttpRecord &record) {
        if (record.target == "/cdu.html")
            return LoopbackHttpAnswer {302, "", {{"Location", "/moved.html"}}};
        return answer(200, pageWith("A"));
    });
    const auto poll = makePoll();
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));
    EXPECT_EQ(cell(), 'A') << "a redirect on the same host is followed";

    // One Location is an absolute URL naming localhost at another port, the other is the other
    // server's own url(). Both leave the screen on A.
    for (const QByteArray &location : {otherHost, elsewhere.url().toUtf8()}) {
        server.answerWith(LoopbackHttpAnswer {307, "", {{"Location", location}}});
        ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
        ASSERT_TRUE(waitUntilIdle(*poll));
        EXPECT_EQ(cell(), 'A') << location.constData();
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the identity headers went to another server";

    // A loop ends after a few asks.
    const qsizetype before = server.requests().size();
    // A redirect back to /cdu.html would repeat forever. At most four requests may reach the
    // server before the poll gives up.
    server.answerWith(LoopbackHttpAnswer {302, "", {{"Location", "/cdu.html"}}});
    ASSERT_TRUE(poll->requestHTTPData(panel.get(), loopback));
    ASSERT_TRUE(waitUntilIdle(*poll));
    EXPECT_LE(server.requests().size() - before, 4);
}
