#pragma once

#include "menu/TWRCDUBrowserService.h"
#include "serve/TWServePairing.h"
#include "serve/TWServeProtocol.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractHttpServer;
class QWebSocket;
class TWRCDU;
class TWRCDUScreen;

// The browser CDU: serves the page and its font over HTTP and the CDU over a WebSocket ("/ws")
// on one TCP port, to peers on the local network only. A browser pairs with the code shown on
// the desktop, then gets the whole CDU and, at most every 20 ms, what changed; its key presses
// press the desktop panel's own keys. Every browser sees the same panel, the one on the desktop.
//
// A socket that sends a message over 4 kB, malformed JSON, an unknown key name or a key before
// pairing is closed with a logged reason; nothing it sent reaches the panel.
class TWServeServer : public QObject, public TWRCDUBrowserService {
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 18400;
    static constexpr int batchMs = 20;
    // Beyond this many sockets, new ones are closed at once: a flood must not grow memory.
    static constexpr int maxSockets = 32;

    // The panel on the desktop, asked at every batch; may answer null.
    using PanelSource = std::function<TWRCDU *()>;

    explicit TWServeServer(PanelSource panel, QObject *parent = nullptr);
    ~TWServeServer() override;

    // Where to listen when serving is switched on; the application's defaults are every
    // address and port 18400, tests take loopback and a free port (0).
    void setEndpoint(const QHostAddress &address, quint16 port);
    // The pairing clock; tests pass their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    bool isServing() const override { return m_http != nullptr; }
    void setServing(bool on) override;
    QString address() const override;
    quint16 port() const override { return m_boundPort ? m_boundPort : m_port; }
    QString code() const override;
    int browserCount() const override;
    QString problem() const override { return m_problem; }

signals:
    void browserCountChanged(int count);

private:
    struct Browser {
        QWebSocket *socket;
        QString address;
        bool paired = false;
    };

    bool start();
    void stop();
    void acceptWebSocket();
    void onMessage(QWebSocket *socket, const QString &message);
    void pair(Browser &browser, const QString &code);
    void admit(Browser &browser);
    void refuse(Browser &browser, const QString &reason);
    void close(QWebSocket *socket, const QString &reason);
    void forget(QWebSocket *socket);
    Browser *browserOf(QWebSocket *socket);
    // Sends what changed now, or as soon as 20 ms have passed since the last message.
    void flush();
    void sendChanges();
    void watchScreen(TWRCDU &panel);

    PanelSource m_panel;
    QHostAddress m_address = QHostAddress::Any;
    quint16 m_port = defaultPort;
    quint16 m_boundPort = 0;
    std::function<qint64()> m_clock;
    std::unique_ptr<QAbstractHttpServer> m_http;
    std::unique_ptr<TWServePairing> m_pairing;
    QList<Browser> m_browsers;
    // Looks for changes of the lights and the panel, which have no signal of their own.
    QTimer m_batchTimer;
    // Sends a change held back by the 20 ms limit.
    QTimer m_heldTimer;
    QElapsedTimer m_sinceSent;
    // What the paired browsers show now, and of which panel.
    TWServeState m_sent;
    QPointer<TWRCDU> m_sentPanel;
    QPointer<TWRCDUScreen> m_watchedScreen;
    QString m_problem;
};
