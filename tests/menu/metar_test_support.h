// The two METAR sources on loopback, both trusted over HTTPS: our own service answering from
// its reports, and a stand-in for the public weather centre (or for any misbehaving server)
// answering what the test says.
#pragma once

#include "MetarService.h"
#include "loopback_http_server.h"

#include <QObject>
#include <QStringList>

namespace metar_test {

inline constexpr const char *kjfk = "KJFK 121651Z 27015KT 10SM FEW250 24/12 A2992";
inline constexpr const char *egll = "EGLL 121650Z AUTO 24008MPS 9999 M02/M05 Q1013";

inline LoopbackHttpAnswer answerOf(int status, const QByteArray &body, int delayMs = 0)
{
    LoopbackHttpAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.delayMs = delayMs;
    return answer;
}

class MetarPeers {
public:
    MetarPeers();
    ~MetarPeers();

    // Points downloads at our own service, at the weather centre stand-in, or at our own kind
    // of service served by the stand-in.
    void useService();
    void useWeatherCenter();
    void useStandInAsService();
    // Our own kind of service on a port where nothing listens.
    void useServiceThatIsDown();

    MetarService service;
    LoopbackHttpServer standIn {LoopbackHttpServer::Scheme::Https};
    quint16 servicePort = 0;
};

// A TWSKYMETAR delegate that records its callbacks.
class MetarRecorder : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void metarDidFinishLoading() { events << "finish"; }
    Q_INVOKABLE void metarDidFailWithError() { events << "fail"; }

    QStringList events;
};

} // namespace metar_test
