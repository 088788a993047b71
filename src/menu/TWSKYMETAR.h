#pragma once

#include "menu/metar/TWSKYMETARDecoders.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class TWAPPHTTPRequest;

// The current METAR of one airport, fetched over HTTPS and kept as plain text.
//
// The reports come from the public aviation weather data API by default. A base URL of our
// own service, from the environment variable RCDU_METAR_SERVICE_URL or else the setting
// "TWRCDUMETARURL", switches to it: GET <base>/api/metar?icao=KJFK with the identity headers,
// answered by the report or "NOT FOUND". Since those headers identify the device, our service
// is asked over https:// only; plain http:// is accepted for a loopback host alone, and any
// other is refused before a connection is made.
//
// An answer is abandoned as soon as it passes textCapacity bytes, and a download that takes
// longer than timeLimit() seconds in all fails.
//
// The delegate is told once, on the main thread and never inside startMETARDownload, through
// its Q_INVOKABLE metarDidFinishLoading() or metarDidFailWithError(), when it has them; the
// object forgets its delegate first, so the delegate may release it with deleteLater() there.
class TWSKYMETAR : public QObject, public TWSKYMETARDecoders {
    Q_OBJECT

public:
    enum State : qint64 {
        New = 0,
        Downloading = 1,
        Ready = 2,
        Failed = 4,
    };

    // The text holds at most this many bytes, less its terminator.
    static constexpr int textCapacity = 512;
    // A report counts as fresh this long after it arrived, in seconds.
    static constexpr qint64 lifetime = 300;

    explicit TWSKYMETAR(const QString &airportID = {}, QObject *parent = nullptr);
    ~TWSKYMETAR() override;

    // A report known already: ready and fresh for five minutes.
    static std::unique_ptr<TWSKYMETAR> metarWithText(const char *text, qint64 time);
    // An object that is already downloading; none without an identifier.
    static std::unique_ptr<TWSKYMETAR> metarForAirportID(const QString &airportID);

    // Starts the download once: none without an identifier, else this object, also when it was
    // already downloading.
    TWSKYMETAR *startMETARDownload();

    const char *mText() const { return m_text; }
    // Copies at most textCapacity - 1 bytes; a null text empties it.
    void setMText(const char *text);
    qint64 mTime() const { return m_time; }
    void setMTime(qint64 time) { m_time = time; }
    QString airportID() const { return m_airportID; }
    void setAirportID(const QString &airportID) { m_airportID = airportID; }
    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }

    qint64 metarState() const { return m_state; }
    // Seconds since the epoch after which the report is stale; 0 while new or downloading.
    qint64 metarExpiry() const { return m_expiry; }
    bool metarIsReady() const { return m_state == Ready; }
    bool metarExpired() const;

    std::int32_t temperature() const { return temperatureForMETARText(m_text); }
    std::int32_t windSpeed() const { return windSpeedForMETARText(m_text); }
    std::int32_t windDirection() const { return windDirForMETARText(m_text); }
    float pressureHPa() const { return qnhForMETARText(m_text); }
    float pressureInHg() const { return altimeterForMETARText(m_text); }

    // Where the default source lives, for tests that serve it on loopback; the empty text
    // restores the public one.
    static void setWeatherCenterURL(const QString &baseURL);
    // How long a download may last, in all and without data, in seconds (15 by default);
    // tests shorten it.
    static double timeLimit();
    static void setTimeLimit(double seconds);

    // After a failure: whether the service URL was refused for sending the identity headers in
    // clear text to a host that is not this machine.
    bool refusedInsecureService() const { return m_refusedInsecureService; }

    // The request's callbacks.
    Q_INVOKABLE void didFinishLoading(TWAPPHTTPRequest *request);
    Q_INVOKABLE void didFailWithError(TWAPPHTTPRequest *request);

private:
    std::shared_ptr<TWAPPHTTPRequest> makeRequest();
    void finish(const QByteArray &answer);
    void fail();
    // Fails without asking anyone, telling the delegate on the next pass of the event loop.
    void failBeforeStarting();
    // Tells the delegate, once, that the download finished or failed.
    void report(bool finished);
    void dropRequest();

    std::shared_ptr<TWAPPHTTPRequest> m_request;
    // The public source answers in its own way, mended into our service's before use.
    bool m_fromWeatherCenter = false;
    bool m_refusedInsecureService = false;
    qint64 m_state = New;
    QString m_airportID;
    qint64 m_expiry = 0;
    char m_text[textCapacity] = {};
    qint64 m_time = 0;
    QPointer<QObject> m_delegate;
};
