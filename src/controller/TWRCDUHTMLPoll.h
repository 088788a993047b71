#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <memory>

class TWAPPHTTPRequest;
class TWRCDU;

// Fetches the CDU page that an aircraft serves over HTTP on the simulator host and copies it
// into the panel's screen. The main controller owns one and asks it for a fetch every fifth
// tick while its panel uses HTTP.
//
// At most one fetch is in flight: asking again while one runs does nothing, so a slow host
// lowers the refresh rate instead of piling up requests, and a host that never answers holds
// the one fetch until its time-out. No fetch outlives its deadline either, however slowly the
// host keeps sending, and a page larger than maximumPageSize is abandoned the moment it passes
// that size. A failed fetch keeps the last page on the screen.
class TWRCDUHTMLPoll : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 pagePort = 18387;
    // Without data for this long, or after this long in all, a fetch fails.
    static constexpr int defaultTimeoutMs = 15000;
    // Larger pages are dropped as they arrive, before they cost a long parse: a full screen
    // of styled cells is under 50 kB.
    static constexpr qsizetype maximumPageSize = 256 * 1024;

    explicit TWRCDUHTMLPoll(
        quint16 port = pagePort, int timeoutMs = defaultTimeoutMs, QObject *parent = nullptr);
    // Cancels the fetch in flight.
    ~TWRCDUHTMLPoll() override;

    // Starts a fetch of "http://<host>:<port>/cdu.html" for the panel. False, doing nothing,
    // when a fetch is in flight, there is no panel or the host is not an IPv4 address (no
    // active target), or the transfer could not start.
    bool requestHTTPData(TWRCDU *panel, const QHostAddress &host);
    // Drops the fetch in flight; no callback follows. For a panel change or a reset.
    void cancel();
    bool isFetching() const { return m_httpRequest != nullptr; }

signals:
    // A fetch ended with its page applied, or failed (not after cancel()).
    void fetchEnded(bool applied);

public:
    // Request delegate operations.
    Q_INVOKABLE void didFinishLoading(TWAPPHTTPRequest *request);
    Q_INVOKABLE void didFailWithError(TWAPPHTTPRequest *request);

private:
    bool isFetch(const TWAPPHTTPRequest *request) const;
    void release();

    quint16 m_port;
    int m_timeoutMs;
    std::shared_ptr<TWAPPHTTPRequest> m_httpRequest;
    // The panel the fetch is for; gone when it was replaced meanwhile.
    QPointer<TWRCDU> m_panel;
};
