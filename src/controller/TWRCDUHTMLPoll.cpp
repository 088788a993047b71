/*
 * Runs at most one page fetch at a time. requestHTTPData keeps the request and its panel and makes
 * this object the request's delegate. The delegate callbacks act only for that request: on success
 * the body is applied to the panel's screen if the panel still uses HTTP. Each outcome releases
 * the fetch before emitting fetchEnded.
 */
#include "controller/TWRCDUHTMLPoll.h"

#include "controller/Logging.h"
#include "controller/TWRCDUHTMLPage.h"
#include "panel/TWRCDU.h"
#include "web/TWAPPHTTPRequest.h"

#include <QNetworkRequest>
#include <QUrl>

TWRCDUHTMLPoll::TWRCDUHTMLPoll(quint16 port, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_timeoutMs(timeoutMs)
{
}

TWRCDUHTMLPoll::~TWRCDUHTMLPoll()
{
    cancel();
}

bool TWRCDUHTMLPoll::requestHTTPData(TWRCDU *panel, const QHostAddress &host)
{
    // A held request enforces the one-fetch rule. A default QHostAddress is not IPv4, so it is
    // refused here.
    if (m_httpRequest || !panel || host.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    QNetworkRequest page(
        QUrl(QStringLiteral("http://%1:%2/cdu.html").arg(host.toString()).arg(m_port)));
    page.setTransferTimeout(m_timeoutMs);
    // Sent as the request layer sends a ready request: a POST with an empty form body.
    m_httpRequest = TWAPPHTTPRequest::requestWithNetworkRequest(page);
    // The deadline is in seconds and spans the same time as the transfer time-out: 15000 ms gives
    // 15.0.
    m_httpRequest->setDeadline(m_timeoutMs / 1000.0);
    m_httpRequest->setMaximumDownloadSize(maximumPageSize);
    m_httpRequest->setDelegate(this);
    m_panel = panel;
    if (!m_httpRequest->submit()) {
        // No callback will come: without this the poll would wait for it for ever.
        qCWarning(rcduController) << "could not start fetching" << page.url();
        release();
        return false;
    }
    return true;
}

void TWRCDUHTMLPoll::cancel()
{
    if (m_httpRequest)
        m_httpRequest->cancel();
    release();
}

void TWRCDUHTMLPoll::release()
{
    if (m_httpRequest)
        m_httpRequest->setDelegate(nullptr);
    m_httpRequest.reset();
    m_panel = nullptr;
}

bool TWRCDUHTMLPoll::isFetch(const TWAPPHTTPRequest *request) const
{
    return request && request == m_httpRequest.get();
}

void TWRCDUHTMLPoll::didFinishLoading(TWAPPHTTPRequest *request)
{
    if (!isFetch(request))
        return;
    // m_panel reads null when the panel was replaced during the fetch; the page is then dropped
    // and fetchEnded carries false.
    const bool applies = m_panel && m_panel->usesHTTPGet() && m_panel->screen();
    if (applies && !twrcdu_apply_html_page(request->downloadedData(), *m_panel->screen()))
        qCDebug(rcduController) << "page not well-formed; screen left blank";
    // Released before emitting, so a slot sees isFetching() false and can start the next fetch.
    release();
    emit fetchEnded(applies);
}

void TWRCDUHTMLPoll::didFailWithError(TWAPPHTTPRequest *request)
{
    if (!isFetch(request))
        return;
    qCDebug(rcduController) << "page fetch failed, status" << request->statusCode();
    release();
    emit fetchEnded(false);
}
