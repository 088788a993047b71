/*
 * Implements the recording delegate: each callback appends an event name, and both final callbacks
 * pass through end, which copies the request's status, body and object at that moment.
 */
#include "web_test_support.h"

void RecordingDelegate::didReceiveResponse(TWAPPHTTPRequest *request)
{
    events << "response";
    // The status is read as the request holds it during this callback.
    statusInResponse = request->statusCode();
}

void RecordingDelegate::didReceiveData(TWAPPHTTPRequest *)
{
    // Several chunks count as one step of the exchange.
    if (events.isEmpty() || events.last() != "data")
        events << "data";
}

void RecordingDelegate::didFinishLoading(TWAPPHTTPRequest *request)
{
    end("finish", request);
}

void RecordingDelegate::didFailWithError(TWAPPHTTPRequest *request)
{
    end("fail", request);
}

void RecordingDelegate::end(const char *event, TWAPPHTTPRequest *request)
{
    events << event;
    finalStatus = request->statusCode();
    finalBody = request->downloadedData();
    finalObject = request->object();
}
