// The HTTP shared by our test peers: requests taken off a buffer within their cap, and whole
// exchanges over a loopback connection.
#include "peer_http.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds on waiting for the server to close a loopback connection.
constexpr int waitMs = 10000;

using peerhttp::Reading;

// maxBytes caps the head and the body together. With a cap of 64, an unended head of 64 bytes
// still waits for more, but one of 65 is refused. A complete head one byte over the cap is refused
// too. A head whose Content-Length of 3 would take the total past post.size() - 1 is refused
// before any body arrives.
TEST(PeerHttp, TakesOneRequestOffTheBufferWithinItsCap)
{
    const QByteArray get = "GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n";
    const QByteArray post = "POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz";
    const struct {
        const char *name;
        QByteArray buffer;
        qsizetype maxBytes;
        Reading reading;
        QByteArray target;
        QByteArray body;
        QByteArray rest;
    } cases[] = {
        {"a whole head", get, 64, Reading::Complete, "/a?b=1", "", ""},
        {"the next request stays", get + "GET /b", 64, Reading::Complete, "/a?b=1", "", "GET /b"},
        {"the body as long as said", post + "GET", 64, Reading::Complete, "/p", "xyz", "GET"},
        {"a head not ended yet", get.left(get.size() - 2), 64, Reading::Incomplete, "", "", ""},
        {"a body not all there", post.chopped(1), 64, Reading::Incomplete, "", "", ""},
        {"an unended head at the cap", QByteArray(64, 'x'), 64, Reading::Incomplete, "", "", ""},
        {"an unended head past the cap", QByteArray(65, 'x'), 64, Reading::Refused, "", "", ""},
        {"a whole head past the cap", get, get.size() - 1, Reading::Refused, "", "", ""},
        {"a body that would pass the cap", post.chopped(3), post.size() - 1, Reading::Refused, "",
            "", ""},
        {"a negative length", "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 64, Reading::Refused,
            "", "", ""},
        {"a length that is no number", "GET / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 64,
            Reading::Refused, "", "", ""},
        {"an empty length", "GET / HTTP/1.1\r\nContent-Length:\r\n\r\n", 64, Reading::Refused, "",
            "", ""},
        {"a huge length", "GET / HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n", 64,
            Reading::Refused, "", "", ""},
        {"no version in the request line", "GET /\r\n\r\n", 64, Reading::Refused, "", "", ""},
    };
    for (const auto &c : cases) {
        QByteArray buffer = c.buffer;
        peerhttp::Request request;
        EXPECT_EQ(peerhttp::takeRequest(buffer, c.maxBytes, request), c.reading) << c.name;
        // For any result other than Complete, the buffer must be left untouched, so the caller can
        // append more bytes and try again.
        if (c.reading != Reading::Complete) {
            EXPECT_EQ(buffer, c.buffer) << c.name << ": nothing taken";
            continue;
        }
        EXPECT_EQ(request.target, c.target) << c.name;
        EXPECT_EQ(request.body, c.body) << c.name;
        // Bytes after the request, such as "GET /b", stay in the buffer for the next call.
        EXPECT_EQ(buffer, c.rest) << c.name;
    }
}

TEST(PeerHttp, ReadsHeadersAsSent)
{
    // Of the four header lines, "no colon" is not counted as a header. The head keeps every line
    // but not the empty line that ends it.
    QByteArray buffer = "PUT /x HTTP/1.1\r\nX-One: 1\r\nx-one: 2\r\nEmpty:\r\nno colon\r\n\r\n";
    peerhttp::Request request;
    ASSERT_EQ(peerhttp::takeRequest(buffer, 256, request), Reading::Complete);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.head, "PUT /x HTTP/1.1\r\nX-One: 1\r\nx-one: 2\r\nEmpty:\r\nno colon");
    EXPECT_EQ(request.headers.size(), 3);
    // Lookup ignores case and answers the first header of that name. An empty value counts as
    // present, which is not the same as a missing header.
    EXPECT_EQ(request.header("X-ONE"), "1") << "the first of that name, in any case";
    EXPECT_TRUE(request.hasHeader("Empty"));
    EXPECT_EQ(request.header("Empty"), "");
    EXPECT_FALSE(request.hasHeader("Missing"));
}

// Holds the bytes the client received, each request the server handled as "METHOD target", and how
// many times a request was refused.
struct Exchange {
    QByteArray response;
    QList<QByteArray> requests;
    int refusals = 0;
};

// Sends the bytes to a loopback server that answers as the target says ("/none" with 204,
// "/wait" not at all) and collects what came back until it closed.
Exchange exchange(const QByteArray &sent)
{
    // On failure the EXPECTs below record the error but do not stop the test, so result still
    // comes back with whatever arrived.
    Exchange result;
    QTcpServer server;
    // Port 0 gives any free loopback port, which the client reads back with serverPort().
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        // Takes every connection that is waiting, not only the first.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Caps each request at 64 bytes. The first callback gets each complete request; the
            // second runs when a request is refused.
            peerhttp::readRequests(
                socket, 64,
                [&result, socket](const peerhttp::Request &request) {
                    result.requests << request.method + ' ' + request.target;
                    // "/wait" gets no answer, so the connection stays open and the reader goes on
                    // to the next request.
                    if (request.target != "/wait")
                        peerhttp::respond(socket, request.target == "/none" ? 204 : 200,
                            {{"X-Peer", "test"}}, "hi", request.method != "HEAD");
                },
                [&result, socket] {
                    // Aborting the socket closes the connection, which ends the client's wait.
                    ++result.refusals;
                    socket->abort();
                });
        }
    });
    QTcpSocket client;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { result.response += client.readAll(); });
    // The spy is connected before the connection starts, so a quick close cannot be missed.
    QSignalSpy closed(&client, &QTcpSocket::disconnected);
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    client.write(sent);
    EXPECT_TRUE(closed.wait(waitMs)) << sent.constData();
    // Collects bytes that were still unread when the disconnect arrived.
    result.response += client.readAll();
    return result;
}

TEST(PeerHttp, AnswersAndClosesOverLoopback)
{
    // Every answer carries "Connection: close", and the server closes after it.
    const QByteArray ok = "HTTP/1.1 200 OK\r\nX-Peer: test\r\nContent-Length: 2\r\n"
                          "Connection: close\r\n\r\n";
    const struct {
        const char *name;
        QByteArray sent;
        QByteArray response;
        QList<QByteArray> requests;
        int refusals;
    } cases[] = {
        {"an answer with its length", "GET /a HTTP/1.1\r\n\r\n", ok + "hi", {"GET /a"}, 0},
        {"HEAD keeps the length, not the body", "HEAD /a HTTP/1.1\r\n\r\n", ok, {"HEAD /a"}, 0},
        {"204 has neither", "GET /none HTTP/1.1\r\n\r\n",
            "HTTP/1.1 204 No Content\r\nX-Peer: test\r\nConnection: close\r\n\r\n", {"GET /none"},
            0},
        {"the answer ends the reading", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", ok + "hi",
            {"GET /a"}, 0},
        {"an open connection reads on", "GET /wait HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n",
            ok + "hi", {"GET /wait", "GET /b"}, 0},
        {"too long", "GET /" + QByteArray(80, 'x'), "", {}, 1},
    };
    // The cases trace the rules. For HEAD the Content-Length is sent but not the body. For 204
    // neither is sent. A second pipelined request after an answered one is never read, while after
    // "/wait" it is read and answered. "GET /" followed by 80 bytes makes 85 unended bytes, over
    // the cap of 64, so it is refused with no response.
    for (const auto &c : cases) {
        const Exchange result = exchange(c.sent);
        EXPECT_EQ(result.response, c.response) << c.name;
        EXPECT_EQ(result.requests, c.requests) << c.name;
        EXPECT_EQ(result.refusals, c.refusals) << c.name;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The loopback exchanges wait on QSignalSpy, which needs a core application.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
