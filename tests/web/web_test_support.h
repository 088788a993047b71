#pragma once

#include "web/TWAPPHTTPRequest.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

// Records every callback of a request, with what the request held at the final one.
class RecordingDelegate : public QObject {
    Q_OBJECT

public:
    QStringList events;
    quint64 statusInResponse = 0;
    quint64 finalStatus = 0;
    QByteArray finalBody;
    QVariant finalObject;

    bool ended() const { return events.contains("finish") || events.contains("fail"); }

    Q_INVOKABLE void didReceiveResponse(TWAPPHTTPRequest *request);
    Q_INVOKABLE void didReceiveData(TWAPPHTTPRequest *request);
    Q_INVOKABLE void didFinishLoading(TWAPPHTTPRequest *request);
    Q_INVOKABLE void didFailWithError(TWAPPHTTPRequest *request);

private:
    void end(const char *event, TWAPPHTTPRequest *request);
};

// Answers only the two final callbacks.
class FinalOnlyDelegate : public QObject {
    Q_OBJECT

public:
    QStringList events;

    Q_INVOKABLE void didFinishLoading(TWAPPHTTPRequest *) { events << "finish"; }
    Q_INVOKABLE void didFailWithError(TWAPPHTTPRequest *) { events << "fail"; }
};

// Submits its request once more from inside the first final callback.
class ResubmittingDelegate : public RecordingDelegate {
    Q_OBJECT

public:
    Q_INVOKABLE void didFinishLoading(TWAPPHTTPRequest *request)
    {
        RecordingDelegate::didFinishLoading(request);
        if (events.count("finish") == 1)
            resubmitted = request->submit();
    }

    bool resubmitted = false;
};
