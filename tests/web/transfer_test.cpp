// Requests over real HTTP and HTTPS servers on loopback, through the shared controller.
#include "appinfo/twapp_device.h"
#include "loopback_http_server.h"
#include "wait_support.h"
#include "web/TWAPPHTTPController.h"
#include "web/TWAPPHTTPRequest.h"
#include "web_test_support.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Same UTF-8 helper as in the request tests, so paths and values stay plain C literals.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Each test gets one plain-HTTP loopback server and one recording delegate. Tests needing more
// exchanges make extra delegates, so each exchange's events stay separate.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The certificate path is put in the environment before any request is made, which the
        // HTTPS test relies on when it expects this server's certificate to be trusted.
        qputenv("RCDU_EXTRA_CA_CERTIFICATES", LoopbackHttpServer::certificatePath().toUtf8());
        // Without a listening server every exchange could only fail, so the test stops here.
        ASSERT_TRUE(server.isListening());
    }

    // Builds a request with a method (GET by default) and a delegate but does not submit it, so
    // the caller can still add fields and options.
    std::shared_ptr<TWAPPHTTPRequest> start(
        const QString &url, QObject *receiver, qint64 method = TWAPPHTTPRequest::MethodGet)
    {
        auto request = TWAPPHTTPRequest::requestWithURL(url);
        request->setRequestMethod(method);
        request->setDelegate(receiver);
        return request;
    }

    // True once the delegate saw finish or fail; false if waitUntil gives up first.
    static bool waitForEnd(const RecordingDelegate &recorder)
    {
        return waitUntil([&] { return recorder.ended(); });
    }

    LoopbackHttpServer server;
    RecordingDelegate delegate;
};

// The parts of a multipart body by name: content and whether it was marked as bytes.
QMap<QByteArray, QPair<QByteArray, bool>> multipartParts(
    const QByteArray &body, const QByteArray &boundary)
{
    // Splits on each "--boundary\r\n" delimiter. A part runs up to the next "\r\n--boundary", its
    // head ends at the first blank line, and its name is read from name="…".
    QMap<QByteArray, QPair<QByteArray, bool>> parts;
    const QByteArray delimiter = "--" + boundary + "\r\n";
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        // Searching for "\r\n--boundary" also matches the closing "--boundary--", so the last part
        // ends there; a part with no end stops the loop.
        const qsizetype next = body.indexOf("\r\n--" + boundary, start);
        if (next < 0)
            break;
        const QByteArray part = body.mid(start, next - start);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(headEnd);
        // The + 6 steps over the six characters of name=" to the name's first character.
        const qsizetype nameAt = head.indexOf("name=\"") + 6;
        const QByteArray name = head.mid(nameAt, head.indexOf('"', nameAt) - nameAt);
        // A repeated name is stored as name#2; that is how the multipart test tells apart its two
        // blob and two k parts.
        parts.insert(name + (parts.contains(name) ? "#2" : ""),
            {part.mid(headEnd + 4), head.contains("Content-Type: application/octet-stream")});
        // Searching from next + 2 skips the CRLF and lands on the next delimiter. The closing
        // delimiter has "--" instead of CRLF after the boundary, so it does not match and the loop
        // ends.
        at = body.indexOf(delimiter, next + 2);
    }
    return parts;
}

} // namespace

// GET puts the fields in the query, percent-encoded as in the request tests, so "EGLL " becomes
// "EGLL%20". It sends no body and no Content-Length, and the request's own url() is rewritten to
// include the query.
TEST_F(Transfer, GetSendsTheIdentityHeadersAndTheFieldsAsQuery)
{
    server.answerWith({200, "KJFK 121651Z 27015KT", {}, 0, false});
    const auto request = start(server.url(s("/api/metar")), &delegate);
    request->addPostFieldNamed(s("icao"), s("EGLL "));
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(waitForEnd(delegate));

    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpRecord &received = server.requests().first();
    EXPECT_EQ(received.method, "GET");
    EXPECT_EQ(received.target, "/api/metar?icao=EGLL%20");
    EXPECT_EQ(request->url(), server.url(s("/api/metar?icao=EGLL%20")));
    EXPECT_TRUE(received.body.isEmpty());
    EXPECT_FALSE(received.hasHeader("Content-Length"));
    EXPECT_EQ(received.header("TWDeviceID"), twapp_device_id().toUtf8());
    EXPECT_EQ(received.header("TWAppID"), "3");
    EXPECT_EQ(received.header("TWAppName"), request->httpHeaderForKey(s("TWAppName")).toUtf8());
    EXPECT_EQ(
        received.header("TWSystemName"), request->httpHeaderForKey(s("TWSystemName")).toUtf8());
    EXPECT_TRUE(received.hasHeader("TWAppVersion"));
    EXPECT_TRUE(received.hasHeader("TWDeviceType"));

    // The data event is recorded once however many chunks arrive, between response and finish.
    EXPECT_EQ(delegate.events, QStringList({"response", "data", "finish"}));
    EXPECT_EQ(delegate.statusInResponse, 0u); // the status is stored after the response callback
    EXPECT_EQ(delegate.finalStatus, 200u);
    EXPECT_EQ(delegate.finalBody, "KJFK 121651Z 27015KT");
    EXPECT_TRUE(request->succeeded());
    // After finishing, the controller holds no running request.
    EXPECT_EQ(TWAPPHTTPController::sharedController()->numberOfRunningRequests(), 0);
}

// The URL already has a query, so the fields follow it behind one '?'. The list-valued k is left
// out. With form-based authentication on, did and aid appear with the device ID and app ID, but no
// auth item does.
TEST_F(Transfer, GetQueryFollowsAnExistingQueryAndSkipsListsAndAuthFields)
{
    const auto request = start(server.url(s("/metar?format=raw")), &delegate);
    request->setPostParameterOverload(true);
    request->setUseFormBasedAuthentication(true);
    request->addPostFieldNamed(s("ids"), s("KJFK"));
    request->addPostFieldNamed(s("k"), s("1"));
    request->addPostFieldNamed(s("k"), s("2"));
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(waitForEnd(delegate));
    // Takes the text after the first '?' of the received target and parses it as query items.
    const QUrlQuery query(QString::fromUtf8(server.requests().first().target.split('?').value(1)));
    EXPECT_EQ(server.requests().first().target.count('?'), 1);
    EXPECT_EQ(query.queryItemValue(s("format")), s("raw"));
    EXPECT_EQ(query.queryItemValue(s("ids")), s("KJFK"));
    EXPECT_EQ(query.queryItemValue(s("did")), twapp_device_id());
    EXPECT_EQ(query.queryItemValue(s("aid")), s("3"));
    EXPECT_FALSE(query.hasQueryItem(s("k")));
    EXPECT_FALSE(query.hasQueryItem(s("auth")));
}

// The body joins the fields in order, with the overloaded k repeated as k=1&k=2. "a=x%20y&k=1&k=2"
// is 15 bytes, the Content-Length.
TEST_F(Transfer, PostSendsTheUrlEncodedForm)
{
    const auto request = start(server.url(s("/form")), &delegate, TWAPPHTTPRequest::MethodPostForm);
    request->setPostParameterOverload(true);
    request->addPostFieldNamed(s("a"), s("x y"));
    request->addPostFieldNamed(s("k"), s("1"));
    request->addPostFieldNamed(s("k"), s("2"));
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(waitForEnd(delegate));
    const LoopbackHttpRecord &received = server.requests().first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/form");
    EXPECT_EQ(received.body, "a=x%20y&k=1&k=2");
    EXPECT_EQ(received.header("Content-Length"), "15");
    EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

    // Without any field the POST goes out empty.
    RecordingDelegate second;
    // A second delegate keeps this exchange's events apart from the first one's.
    const auto empty = start(server.url(s("/empty")), &second, TWAPPHTTPRequest::MethodPostForm);
    ASSERT_TRUE(empty->submit());
    ASSERT_TRUE(waitForEnd(second));
    EXPECT_EQ(server.requests().last().header("Content-Length"), "0");
    EXPECT_TRUE(server.requests().last().body.isEmpty());
}

// Text fields go out as UTF-8 parts, and byte fields as parts marked application/octet-stream. The
// bytes hold NUL, 0xFF and "\r\n--" to show their content is sent whole. Content-Length must equal
// the body size, and the body must end with the closing boundary.
TEST_F(Transfer, PostSendsTheMultipartForm)
{
    const auto request
        = start(server.url(s("/upload")), &delegate, TWAPPHTTPRequest::MethodPostMultipart);
    request->setPostParameterOverload(true);
    request->addPostFieldNamed(s("text"), s("h\xC3\xA9llo"));
    const QByteArray bytes("\x00\x01\xFF\r\n--", 7);
    request->addPostFieldNamed(s("blob"), bytes);
    request->addPostFieldNamed(s("blob"), QByteArray("second"));
    request->addPostFieldNamed(s("k"), s("1"));
    request->addPostFieldNamed(s("k"), s("2"));
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(waitForEnd(delegate));

    const LoopbackHttpRecord &received = server.requests().first();
    const QByteArray boundary = request->multipartBoundary().toLatin1();
    // The boundary is 48 characters long and appears in Content-Type after "boundary=".
    EXPECT_EQ(boundary.size(), 48);
    EXPECT_EQ(received.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(received.header("Content-Length").toLongLong(), received.body.size());
    EXPECT_TRUE(received.body.endsWith("\r\n--" + boundary + "--\r\n"));
    const auto parts = multipartParts(received.body, boundary);
    EXPECT_EQ(parts.value("text"), qMakePair(QByteArray("h\xC3\xA9llo"), false));
    EXPECT_EQ(parts.value("blob"), qMakePair(bytes, true));
    EXPECT_EQ(parts.value("blob#2"), qMakePair(QByteArray("second"), true));
    EXPECT_EQ(parts.value("k"), qMakePair(QByteArray("1"), false));
    EXPECT_EQ(parts.value("k#2"), qMakePair(QByteArray("2"), false));
    // Five parts in all: text, two blobs and two k values.
    EXPECT_EQ(parts.size(), 5);
}

// Any status but 200 ends in fail, even 204. The data event appears only when a body came, and at
// the fail callback the status and body are still readable.
TEST_F(Transfer, StatusesOtherThan200Fail)
{
    const struct {
        int status;
        QByteArray body;
        QStringList events;
    } cases[] = {
        {204, "", {"response", "fail"}},
        {404, "no such page", {"response", "data", "fail"}},
        {500, "down", {"response", "data", "fail"}},
    };
    for (const auto &c : cases) {
        RecordingDelegate recorder;
        server.answerWith({c.status, c.body, {}, 0, false});
        const auto request = start(server.url(s("/status")), &recorder);
        ASSERT_TRUE(request->submit());
        ASSERT_TRUE(waitForEnd(recorder)) << c.status;
        EXPECT_EQ(recorder.events, c.events) << c.status;
        EXPECT_EQ(recorder.finalStatus, quint64(c.status));
        // The failure's body is readable inside the callback.
        EXPECT_EQ(recorder.finalBody, c.body) << c.status;
        EXPECT_FALSE(request->succeeded());
    }
}

// A delegate having only the two final callbacks still gets finish for the first answer and fail
// for the 404, in that order.
TEST_F(Transfer, DelegateWithOnlyTheFinalCallbacksGetsThose)
{
    FinalOnlyDelegate finalOnly;
    const auto good = start(server.url(s("/ok")), &finalOnly);
    ASSERT_TRUE(good->submit());
    ASSERT_TRUE(waitUntil([&] { return !finalOnly.events.isEmpty(); }));
    server.answerWith({404, "x", {}, 0, false});
    const auto bad = start(server.url(s("/missing")), &finalOnly);
    ASSERT_TRUE(bad->submit());
    ASSERT_TRUE(waitUntil([&] { return finalOnly.events.size() == 2; }));
    EXPECT_EQ(finalOnly.events, QStringList({"finish", "fail"}));
}

// After the caller drops its only shared_ptr, the controller keeps the request, with its object,
// alive through the delayed answer. Once the exchange ends the last reference goes and the weak
// pointer expires.
TEST_F(Transfer, ControllerKeepsADroppedRequestUntilItEnds)
{
    server.answerWith({200, "kept", {}, 50, false});
    auto request = start(server.url(s("/kept")), &delegate);
    request->setObject(s("context"));
    ASSERT_TRUE(request->submit());
    const std::weak_ptr<TWAPPHTTPRequest> watch = request;
    request.reset();
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(waitForEnd(delegate));
    EXPECT_EQ(delegate.finalBody, "kept");
    EXPECT_EQ(delegate.finalObject, QVariant(s("context")));
    EXPECT_TRUE(watch.expired());
}

// Cancelling after the server received the request nulls the downloaded data and removes the
// request from the controller at once; the delegate gets no callback.
TEST_F(Transfer, CancelledRequestGetsNoCallback)
{
    server.answerWith({200, "late", {}, 100, false});
    const auto request = start(server.url(s("/slow")), &delegate);
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(server.waitForRequests(1));
    request->cancel();
    EXPECT_TRUE(request->downloadedData().isNull());
    EXPECT_EQ(request->downloadedDataLength(), 0);
    EXPECT_EQ(TWAPPHTTPController::sharedController()->numberOfRunningRequests(), 0);

    // A later exchange, answered after the cancelled one would have been, ends first.
    RecordingDelegate later;
    // This answer waits 200 against the cancelled one's 100, so a late callback for the cancelled
    // request would already have arrived by the time this one ends.
    server.answerWith({200, "later", {}, 200, false});
    ASSERT_TRUE(start(server.url(s("/later")), &later)->submit());
    ASSERT_TRUE(waitForEnd(later));
    EXPECT_TRUE(delegate.events.isEmpty());
}

// The first request is delayed 300 while the second is not, and each echoes its target. So a
// mixed-up answer would show as a body with the wrong path.
TEST_F(Transfer, ConcurrentRequestsEachGetTheirOwnAnswer)
{
    // The first asked is answered last.
    server.answerWith([](const LoopbackHttpRecord &record) {
        const bool first = record.target == "/first";
        return LoopbackHttpAnswer {200, record.target, {}, first ? 300 : 0, false};
    });
    RecordingDelegate second;
    const auto a = start(server.url(s("/first")), &delegate);
    const auto b = start(server.url(s("/second")), &second);
    ASSERT_TRUE(a->submit());
    ASSERT_TRUE(b->submit());
    ASSERT_TRUE(waitUntil([&] { return delegate.ended() && second.ended(); }));
    EXPECT_EQ(delegate.finalBody, "/first");
    EXPECT_EQ(second.finalBody, "/second");
    EXPECT_EQ(a->downloadedData(), "/first");
    EXPECT_EQ(b->downloadedData(), "/second");
}

// A silent server within the 0.3-second timeout and a refused connection both end with a lone fail
// event and status 0.
TEST_F(Transfer, TransportFailuresEndInFailureWithoutStatus)
{
    // A server that never answers, within a short time-out.
    server.answerWith({200, "", {}, 0, true});
    const auto silent = start(server.url(s("/silent")), &delegate);
    silent->setTimeout(0.3);
    ASSERT_TRUE(silent->submit());
    ASSERT_TRUE(waitForEnd(delegate));
    EXPECT_EQ(delegate.events, QStringList({"fail"}));
    EXPECT_EQ(delegate.finalStatus, 0u);

    // A port with nobody listening.
    quint16 closedPort = 0;
    {
        // The probe takes a free port and closes at the end of the block, leaving a port where
        // nobody listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    RecordingDelegate refused;
    const auto nobody = start(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), &refused);
    ASSERT_TRUE(nobody->submit());
    ASSERT_TRUE(waitForEnd(refused));
    EXPECT_EQ(refused.events, QStringList({"fail"}));
    EXPECT_EQ(TWAPPHTTPController::sharedController()->numberOfRunningRequests(), 0);
}

// submit returns false for an empty URL, a non-HTTP scheme or text that is not a URL, and the
// controller gains no request.
TEST_F(Transfer, UrlsThatAreNotHttpStartNothing)
{
    for (const char *url : {"", "ftp://127.0.0.1/", "not a url"}) {
        const auto request = start(s(url), &delegate);
        EXPECT_FALSE(request->submit()) << url;
    }
    EXPECT_EQ(TWAPPHTTPController::sharedController()->numberOfRunningRequests(), 0);
}

// The server using the certificate named in the fixture's environment variable is reached, while
// the one built with "untrusted" fails with status 0 and records no request.
TEST_F(Transfer, HttpsTrustsTheAddedCertificateAndRefusesOthers)
{
    LoopbackHttpServer trusted(LoopbackHttpServer::Scheme::Https);
    trusted.answerWith({200, "secure", {}, 0, false});
    const auto good = start(trusted.url(s("/api/metar")), &delegate);
    ASSERT_TRUE(good->submit());
    ASSERT_TRUE(waitForEnd(delegate));
    EXPECT_EQ(delegate.events.last(), "finish");
    EXPECT_EQ(delegate.finalBody, "secure");

    LoopbackHttpServer untrusted(LoopbackHttpServer::Scheme::Https, s("untrusted"));
    RecordingDelegate refused;
    const auto bad = start(untrusted.url(s("/api/metar")), &refused);
    ASSERT_TRUE(bad->submit());
    ASSERT_TRUE(waitForEnd(refused));
    EXPECT_EQ(refused.events, QStringList({"fail"}));
    EXPECT_EQ(refused.finalStatus, 0u);
    EXPECT_TRUE(untrusted.requests().isEmpty());
}

namespace {

// Global, so the test clears it before use; filled by the handler below.
QStringList webLog;

// Keeps only messages of the rcdu.web category and drops every other one.
void recordWebLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QLatin1String(context.category) == QLatin1String("rcdu.web"))
        webLog.append(message);
}

} // namespace

// With debug output enabled for the category, a request at the default debug level logs nothing.
// At level 3 it logs the URL, method, headers, body, status with byte count, and the answer
// between START and EOF markers; "answer body" gives the 11 bytes.
TEST_F(Transfer, DebugLevelLogsTheExchangeThroughTheWebCategory)
{
    webLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWebLog);
    QLoggingCategory::setFilterRules(QStringLiteral("rcdu.web.debug=true"));

    server.answerWith({200, "answer body", {}, 0, false});
    const auto quiet = start(server.url(s("/quiet")), &delegate, TWAPPHTTPRequest::MethodPostForm);
    ASSERT_TRUE(quiet->submit());
    ASSERT_TRUE(waitForEnd(delegate));
    EXPECT_TRUE(webLog.isEmpty()) << webLog.join('\n').toStdString();

    RecordingDelegate loud;
    const auto request = start(server.url(s("/loud")), &loud, TWAPPHTTPRequest::MethodPostForm);
    request->setDebugLevel(3);
    request->addPostFieldNamed(s("a"), s("1"));
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(waitForEnd(loud));

    // Filter rules and the previous handler are restored before the checks, so later tests log as
    // before.
    QLoggingCategory::setFilterRules({});
    qInstallMessageHandler(previous);
    const QString log = webLog.join('\n');
    for (const QString &line : {s("SENDING REQUEST ..."), s("\tURL: ") + server.url(s("/loud")),
             s("\tMETHOD: POST"), s("\t\tTWAppID=3"), s("\tBODY: a=1"), s(" 200 RECEIVED 11 bytes"),
             s(">>> START <<<\nanswer body\n>>> EOF <<<")}) {
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\nin\n" << log.toStdString();
    }
}

// A request built from a QNetworkRequest reports an empty url(), yet still goes to that network
// request's URL as a form POST with an empty body and the identity headers.
TEST_F(Transfer, PlatformRequestGoesOutAsAnEmptyForm)
{
    const auto request
        = TWAPPHTTPRequest::requestWithNetworkRequest(QNetworkRequest(QUrl(server.url(s("/raw")))));
    request->setDelegate(&delegate);
    EXPECT_TRUE(request->url().isEmpty());
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(waitForEnd(delegate));
    const LoopbackHttpRecord &received = server.requests().first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/raw");
    EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(received.header("Content-Length"), "0");
    EXPECT_EQ(received.header("TWAppID"), "3");
}

// A 302 with an absolute Location and a 307 with a relative one are both followed inside the
// client, and the delegate ends with the new place's 200.
TEST_F(Transfer, RedirectsAreFollowedInsideTheClient)
{
    server.answerWith([this](const LoopbackHttpRecord &record) {
        if (record.target == "/old")
            return LoopbackHttpAnswer {
                302, "moved", {{"Location", server.url(s("/new")).toUtf8()}}};
        if (record.target == "/relative")
            return LoopbackHttpAnswer {307, "moved", {{"Location", "/new"}}};
        return LoopbackHttpAnswer {200, "new place", {}, 0, false};
    });
    for (const char *path : {"/old", "/relative"}) {
        RecordingDelegate followed;
        const auto request = start(server.url(s(path)), &followed);
        ASSERT_TRUE(request->submit());
        ASSERT_TRUE(waitForEnd(followed)) << path;
        EXPECT_EQ(followed.events.last(), "finish") << path;
        EXPECT_EQ(followed.finalStatus, 200u) << path;
        EXPECT_EQ(followed.finalBody, "new place") << path;
    }
}

// Redirects to another host name, port or scheme, and a redirect to the same target, all end with
// RedirectRefused. The other server must record no request.
TEST_F(Transfer, RedirectsElsewhereAreRefusedAndLoopsEnd)
{
    // Another server on this machine, reached by another host name or another port.
    LoopbackHttpServer elsewhere;
    elsewhere.answerWith({200, "elsewhere", {}, 0, false});
    const QByteArray otherHost
        = QStringLiteral("http://localhost:%1/page").arg(elsewhere.port()).toUtf8();
    const QByteArray otherPort = elsewhere.url(s("/page")).toUtf8();
    server.answerWith([&](const LoopbackHttpRecord &record) {
        // /host points to localhost on the other server's port, /port to the other server's own
        // URL, and /scheme to this server under https; any other target points back at itself.
        QByteArray location = record.target == "/host" ? otherHost
            : record.target == "/port"                 ? otherPort
            : record.target == "/scheme"
            ? server.url(s("/page")).replace(s("http:"), s("https:")).toUtf8()
            : record.target; // a loop
        return LoopbackHttpAnswer {
            record.target == "/port" ? 307 : 302, "", {{"Location", location}}};
    });
    for (const char *path : {"/host", "/port", "/scheme", "/loop"}) {
        RecordingDelegate refused;
        const qsizetype before = server.requests().size();
        const auto request = start(server.url(s(path)), &refused);
        ASSERT_TRUE(request->submit());
        ASSERT_TRUE(waitForEnd(refused)) << path;
        EXPECT_EQ(refused.events.last(), "fail") << path;
        EXPECT_EQ(request->failure(), TWAPPHTTPRequest::Failure::RedirectRefused) << path;
        // The first ask, and for the loop three redirects more.
        EXPECT_LE(server.requests().size() - before, 4) << path;
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the identity headers went to another server";
}

// An endless chunked body against the 1000-byte limit fails with TooLarge. A dripping body fails
// with DeadlinePassed after 0.3 seconds. Both fail after the 200 status arrived.
TEST_F(Transfer, BoundsEndTheTransferWhileItStreams)
{
    struct Case {
        const char *name;
        LoopbackHttpAnswer answer;
        TWAPPHTTPRequest::Failure failure;
    };
    LoopbackHttpAnswer endless;
    // 2^40 bytes lies far past the bound, so only the size limit can end this answer.
    endless.chunkedBytes = qint64(1) << 40;
    LoopbackHttpAnswer dripping;
    dripping.dripMs = 20;
    const Case cases[] = {
        {"endless body", endless, TWAPPHTTPRequest::Failure::TooLarge},
        {"dripping body", dripping, TWAPPHTTPRequest::Failure::DeadlinePassed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answerWith(c.answer);
        RecordingDelegate bounded;
        const auto request = start(server.url(s("/flood")), &bounded);
        request->setMaximumDownloadSize(1000);
        request->setDeadline(0.3);
        ASSERT_TRUE(request->submit());
        ASSERT_TRUE(waitForEnd(bounded));
        EXPECT_EQ(bounded.events.last(), "fail");
        EXPECT_EQ(bounded.finalStatus, 200u);
        EXPECT_EQ(request->failure(), c.failure);
        // Data past the bound is not kept, so the body seen at fail is at most 1000 bytes.
        EXPECT_LE(bounded.finalBody.size(), 1000);
        EXPECT_EQ(TWAPPHTTPController::sharedController()->numberOfRunningRequests(), 0);
    }

    // An answer of exactly the bound is whole.
    server.answerWith({200, QByteArray(1000, 'x'), {}, 0, false});
    RecordingDelegate whole;
    const auto request = start(server.url(s("/exact")), &whole);
    request->setMaximumDownloadSize(1000);
    ASSERT_TRUE(request->submit());
    ASSERT_TRUE(waitForEnd(whole));
    // The bound includes its own value: 1000 bytes under a limit of 1000 finish with
    // Failure::None.
    EXPECT_EQ(whole.events.last(), "finish");
    EXPECT_EQ(whole.finalBody.size(), 1000);
    EXPECT_EQ(request->failure(), TWAPPHTTPRequest::Failure::None);
}

// Submitting again from inside didFinishLoading starts a second exchange. The controller holds the
// request through it though the test dropped its pointer, and lets go after the second finish.
TEST_F(Transfer, RequestCanBeSubmittedAgainFromItsFinalCallback)
{
    ResubmittingDelegate again;
    auto request = start(server.url(s("/again")), &again);
    request->setObject(s("context"));
    ASSERT_TRUE(request->submit());
    const std::weak_ptr<TWAPPHTTPRequest> watch = request;
    request.reset();
    ASSERT_TRUE(waitUntil([&] { return again.events.count("finish") == 2; }));
    EXPECT_TRUE(again.resubmitted);
    EXPECT_EQ(server.requests().size(), 2);
    // The second exchange ran to its end under the controller's hold, then let go.
    EXPECT_EQ(again.finalObject, QVariant(s("context")));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(TWAPPHTTPController::sharedController()->numberOfRunningRequests(), 0);
}
