/*
 * Serves the browser CDU: a PageServer answers a fixed table of page files and upgrades "/ws" to
 * WebSockets, behind a LocalTcpServer that drops peers outside the local network before reading.
 * Each accepted socket becomes a Browser entry in m_browsers, is asked to pair, and through
 * onMessage pairs by code or token; admit then sends it the whole state held in m_sent. From then
 * on sendChanges diffs the current panel against m_sent and sends one change text to every paired
 * browser, driven by the batch timer, the screen's cellsUpdated signal and the held timer, with
 * flush keeping messages at least batchMs apart. close and forget remove a Browser before its
 * socket goes, so browserOf finds only sockets still served. start creates the HTTP server and the
 * pairing object; stop closes every browser and drops both.
 */
#include "serve/TWServeServer.h"

#include "panel/TWRCDU.h"
#include "panel/TWRCDUScreen.h"
#include "serve/Logging.h"
#include "serve/TWServeAddress.h"
#include "serve/TWServePanel.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

// The one path whose WebSocket upgrade handleRequest accepts.
constexpr auto webSocketPath = "/ws";

// Takes only peers on the local network; the others are cut off before a byte is read.
class LocalTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    // Runs for each accepted connection; only sockets passed to addPendingConnection ever reach
    // the HTTP server.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        // A descriptor that cannot be adopted leaves a socket nobody else holds, so it is deleted
        // at once.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (!twserve_is_local_address(socket->peerAddress())) {
            qCWarning(rcduServe) << "refused" << socket->peerAddress().toString()
                                 << "from outside the local network";
            // abort drops the connection without a graceful close and discards anything buffered;
            // the object is freed on a later pass of the event loop.
            socket->abort();
            socket->deleteLater();
            return;
        }
        addPendingConnection(socket);
    }
};

// An unreadable resource yields an empty array, so its path still gets a table entry and is served
// with an empty body.
QByteArray resource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(rcduServe) << "no resource" << path;
        return {};
    }
    return file.readAll();
}

// The page, its script, style and font, read once (they are compiled in and small), and the
// WebSocket upgrade of "/ws". Routing is this small table: nothing else is served.
class PageServer : public QAbstractHttpServer {
public:
    PageServer()
    {
        const struct {
            const char *path;
            const char *resourcePath;
            const char *type;
        } files[] = {
            {"/", ":/browser/index.html", "text/html; charset=utf-8"},
            {"/cdu.css", ":/browser/cdu.css", "text/css; charset=utf-8"},
            {"/cdu.js", ":/browser/cdu.js", "text/javascript; charset=utf-8"},
            {"/SourceCodePro-Light.ttf", ":/fonts/SourceCodePro-Light.ttf", "font/ttf"},
        };
        // Keys are URL paths; each value holds the content type first and the body second, which
        // is why the responder below is given second before first.
        for (const auto &file : files)
            m_files.insert(QString::fromLatin1(file.path),
                {file.type, resource(QString::fromLatin1(file.resourcePath))});
    }

protected:
    // Qt upgrades a WebSocket request only when this answers yes and writes nothing; an
    // upgrade to any other path is refused.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const QString path = request.url().path();
        if (path == QLatin1String(webSocketPath))
            return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
        const auto found = m_files.constFind(path);
        // An unknown path, or any method but GET on a known one, is declined and answered 404 by
        // missingHandler.
        if (found == m_files.constEnd() || request.method() != QHttpServerRequest::Method::Get)
            return false;
        makeResponder(request, socket).write(found->second, found->first);
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    // Filled once in the constructor and never changed afterwards.
    QHash<QString, std::pair<QByteArray, QByteArray>> m_files;
};

// The first private IPv4 address of a working interface: what a tablet on the same network
// can reach. Loopback when there is none.
QString localNetworkAddress()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && twserve_is_local_address(ip))
                return ip.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace

// Both timers end in flush, so the 20 ms spacing holds whichever fires: the batch timer repeats
// while browsers are paired, the held timer fires once for a change held back.
TWServeServer::TWServeServer(PanelSource panel, QObject *parent)
    : QObject(parent)
    , m_panel(std::move(panel))
{
    m_batchTimer.setInterval(batchMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &TWServeServer::flush);
    m_heldTimer.setSingleShot(true);
    connect(&m_heldTimer, &QTimer::timeout, this, &TWServeServer::flush);
}

TWServeServer::~TWServeServer()
{
    stop();
}

// Takes effect only at the next start; a server already listening keeps its endpoint.
void TWServeServer::setEndpoint(const QHostAddress &address, quint16 port)
{
    m_address = address;
    m_port = port;
}

void TWServeServer::setServing(bool on)
{
    // Asking for the current state does nothing; a failed start leaves isServing false and its
    // reason in problem().
    if (on && !isServing())
        start();
    else if (!on && isServing())
        stop();
}

QString TWServeServer::address() const
{
    // A loopback endpoint is reported as it is; for any other, such as the default Any, the
    // address shown is one a device on the network can reach.
    if (m_address.isLoopback())
        return m_address.toString();
    return localNetworkAddress();
}

QString TWServeServer::code() const
{
    // Empty while not serving, since the pairing object lives only from start to stop.
    return m_pairing ? m_pairing->code() : QString();
}

int TWServeServer::browserCount() const
{
    // Sockets still waiting to pair are in m_browsers but not counted.
    return int(std::count_if(m_browsers.begin(), m_browsers.end(),
        [](const Browser &browser) { return browser.paired; }));
}

bool TWServeServer::start()
{
    // The TCP server is a child of the HTTP server, so dropping the HTTP server, here on failure
    // or later in stop, deletes both.
    auto http = std::make_unique<PageServer>();
    auto *tcp = new LocalTcpServer(http.get());
    // On failure http goes out of scope and m_http stays null, so isServing stays false; with port
    // 0, listen picks a free port that m_boundPort then records.
    if (!tcp->listen(m_address, m_port)) {
        m_problem = QStringLiteral("PORT %1 IN USE").arg(m_port);
        qCWarning(rcduServe) << "cannot serve on port" << m_port << ":" << tcp->errorString();
        return false;
    }
    http->bind(tcp);
    connect(http.get(), &QAbstractHttpServer::newWebSocketConnection, this,
        &TWServeServer::acceptWebSocket);
    m_boundPort = tcp->serverPort();
    m_http = std::move(http);
    // A new pairing object, with a new code, is made on each start from the clock set at that
    // moment, so setClock must come before start to reach it.
    m_pairing = std::make_unique<TWServePairing>(m_clock);
    m_problem.clear();
    qCInfo(rcduServe).noquote() << "serving on port" << m_boundPort << "with pairing code"
                                << m_pairing->code();
    return true;
}

void TWServeServer::stop()
{
    m_batchTimer.stop();
    m_heldTimer.stop();
    // Copied because close removes entries from m_browsers while the loop runs.
    const QList<Browser> browsers = m_browsers;
    for (const Browser &browser : browsers)
        close(browser.socket, QStringLiteral("the server stops"));
    m_http.reset();
    m_pairing.reset();
    // Zero makes port() fall back to the configured port.
    m_boundPort = 0;
}

void TWServeServer::acceptWebSocket()
{
    // Drains every waiting connection, as one signal may stand for several.
    while (m_http && m_http->hasPendingWebSocketConnections()) {
        // release hands the socket to this object as its parent; forget later frees it with
        // deleteLater.
        QWebSocket *socket = m_http->nextPendingWebSocketConnection().release();
        socket->setParent(this);
        // The Browser is recorded before the size check so close can find it; a socket over the
        // limit is closed at once and never asked to pair.
        m_browsers.append({socket, socket->peerAddress().toString()});
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { forget(socket); });
        // Qt itself closes a socket whose message or frame grows beyond the limit.
        socket->setMaxAllowedIncomingFrameSize(twserve_max_request_size);
        socket->setMaxAllowedIncomingMessageSize(twserve_max_request_size);
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &message) { onMessage(socket, message); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket] { close(socket, QStringLiteral("binary message")); });
        // With maxSockets 32, the 33rd socket is added and then closed straight away.
        if (m_browsers.size() > maxSockets) {
            close(socket, QStringLiteral("too many browsers"));
        } else {
            socket->sendTextMessage(QString::fromUtf8(twserve_pair_message()));
        }
    }
}

// Returns a pointer into m_browsers, valid only until the list next changes.
TWServeServer::Browser *TWServeServer::browserOf(QWebSocket *socket)
{
    for (Browser &browser : m_browsers) {
        if (browser.socket == socket)
            return &browser;
    }
    return nullptr;
}

void TWServeServer::onMessage(QWebSocket *socket, const QString &message)
{
    Browser *browser = browserOf(socket);
    // Messages from a socket already forgotten, or arriving after stop dropped the pairing, are
    // ignored.
    if (!browser || !m_pairing)
        return;
    // The parser sees UTF-8 bytes, so its size limit counts bytes, not characters.
    const auto parsed = twserve_parse_request(message.toUtf8());
    // Any malformed request closes the socket, with the parser's reason as the close text.
    if (const QString *reason = std::get_if<QString>(&parsed)) {
        close(socket, *reason);
        return;
    }
    const TWServeRequest &request = std::get<TWServeRequest>(parsed);
    switch (request.kind) {
    case TWServeRequest::Pair:
        pair(*browser, request.value);
        break;
    case TWServeRequest::Token:
        // A known token admits without a code; admit does nothing more for a browser already
        // paired.
        if (m_pairing->knowsToken(request.value))
            admit(*browser);
        else
            refuse(*browser, QStringLiteral("unknown token"));
        break;
    case TWServeRequest::Key: {
        // The panel is asked at each key, so keys reach whichever panel is on the desktop now.
        TWRCDU *panel = m_panel();
        if (!browser->paired)
            close(socket, QStringLiteral("a key before pairing"));
        else if (!panel || !TWServePanel::pressKey(*panel, request.value))
            close(socket, QStringLiteral("unknown key %1").arg(request.value));
        break;
    }
    }
}

void TWServeServer::pair(Browser &browser, const QString &code)
{
    QString token;
    // The pairing object is given the browser's address; a wrong code or too many tries only
    // refuses, leaving the socket open to try again.
    switch (m_pairing->pair(browser.address, code, token)) {
    case TWServePairing::Answer::Paired:
        // The token goes out before admit's state message, so the browser receives it first.
        browser.socket->sendTextMessage(QString::fromUtf8(twserve_paired_message(token)));
        admit(browser);
        break;
    case TWServePairing::Answer::WrongCode:
        qCWarning(rcduServe) << "wrong pairing code from" << browser.address;
        refuse(browser, QStringLiteral("wrong code"));
        break;
    case TWServePairing::Answer::TooManyTries:
        qCWarning(rcduServe) << "too many pairing tries from" << browser.address;
        refuse(browser, QStringLiteral("too many tries"));
        break;
    }
}

void TWServeServer::admit(Browser &browser)
{
    // Admitting again would send a second whole state and signal the count again.
    if (browser.paired)
        return;
    TWRCDU *panel = m_panel();
    if (!panel) {
        // The browser stays open and unpaired.
        refuse(browser, QStringLiteral("no panel"));
        return;
    }
    // The others catch up first, so that from here on one state serves them all.
    sendChanges();
    // A fresh whole state becomes the one baseline for every paired browser, and the new browser
    // receives it as it is.
    m_sent = TWServePanel::stateOf(*panel);
    m_sentPanel = panel;
    watchScreen(*panel);
    browser.paired = true;
    browser.socket->sendTextMessage(QString::fromUtf8(twserve_state_message(m_sent)));
    // The repeating timer picks up light and layout changes, which emit no signal; starting it
    // when already active restarts its interval.
    m_batchTimer.start();
    emit browserCountChanged(browserCount());
}

void TWServeServer::refuse(Browser &browser, const QString &reason)
{
    // Refusal only informs: the socket remains open and unpaired.
    browser.socket->sendTextMessage(QString::fromUtf8(twserve_refused_message(reason)));
}

void TWServeServer::close(QWebSocket *socket, const QString &reason)
{
    Browser *browser = browserOf(socket);
    if (!browser)
        return;
    qCWarning(rcduServe).noquote() << "closing the socket of" << browser->address << ":" << reason;
    // forget runs first, so the later disconnected signal finds no entry and does nothing; the
    // close reason is cut to 120 characters.
    forget(socket);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason.left(120));
}

void TWServeServer::forget(QWebSocket *socket)
{
    // The paired flag must be read before the entry is removed.
    const bool wasPaired = browserOf(socket) && browserOf(socket)->paired;
    // A socket not listed, such as one close already forgot, returns here, so each socket is
    // released once.
    if (!m_browsers.removeIf([socket](const Browser &browser) { return browser.socket == socket; }))
        return;
    // A socket Qt closed for exceeding the size limits shows it only through its close code.
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        qCWarning(rcduServe) << "closed a socket that sent over" << twserve_max_request_size
                             << "bytes";
    socket->deleteLater();
    if (wasPaired)
        emit browserCountChanged(browserCount());
    // Unpaired sockets get no updates, so no paired browser means no polling.
    if (browserCount() == 0)
        m_batchTimer.stop();
}

// One screen is watched at a time; switching disconnects every connection from the old screen to
// this object.
void TWServeServer::watchScreen(TWRCDU &panel)
{
    if (m_watchedScreen == panel.screen())
        return;
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = panel.screen();
    // Cell updates go through flush, so a burst of them still yields at most one message per 20
    // ms.
    connect(m_watchedScreen, &TWRCDUScreen::cellsUpdated, this, &TWServeServer::flush);
}

void TWServeServer::flush()
{
    // Invalid until the first change is sent, so that one goes out at once; otherwise, e.g. 12 ms
    // after the last message, the held timer is set to 8 ms, further calls meanwhile do nothing,
    // and when it fires sendChanges runs.
    if (m_sinceSent.isValid() && m_sinceSent.elapsed() < batchMs) {
        if (!m_heldTimer.isActive())
            m_heldTimer.start(int(batchMs - m_sinceSent.elapsed()));
        return;
    }
    sendChanges();
}

void TWServeServer::sendChanges()
{
    TWRCDU *panel = m_panel();
    if (!panel || browserCount() == 0)
        return;
    // Rechecked here since the desktop may now show another panel with another screen.
    watchScreen(*panel);
    TWServeState now;
    // For the same panel only screen and lights are reread into a copy of the last state, keeping
    // the layout equal and the change small; another panel, or one after m_sentPanel was destroyed
    // and nulled, gets a whole new state, which twserve_change_message sends whole because its
    // layout differs.
    if (m_sentPanel == panel) {
        now = m_sent;
        TWServePanel::readScreenAndLights(*panel, now);
    } else {
        now = TWServePanel::stateOf(*panel);
        m_sentPanel = panel;
    }
    const QByteArray change = twserve_change_message(m_sent, now);
    // m_sinceSent is not restarted here, so a check that finds nothing does not hold back the next
    // real change.
    if (change.isEmpty())
        return;
    m_sent = std::move(now);
    m_sinceSent.start();
    const QString text = QString::fromUtf8(change);
    // Unpaired browsers receive nothing until admit sends them a whole state.
    for (const Browser &browser : m_browsers) {
        if (browser.paired)
            browser.socket->sendTextMessage(text);
    }
}
