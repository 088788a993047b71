/*
 * Runs each request's exchange as a chain of QNetworkReply transfers. createTaskForRequest
 * prepares a copy of the Qt request and calls send, which wires the reply's signals to
 * didReceiveResponse, didReceiveData and didComplete. didComplete either starts the next redirect
 * step through followRedirect and send, or hands over to complete, which settles success or
 * failure and unlists the request. abandon cuts a transfer short for size or deadline and goes
 * straight to complete. Every handler first looks up its request by reply, so events from a reply
 * that is no longer listed are ignored.
 */
#include "web/TWAPPHTTPController.h"
#include "web/Logging.h"

#include "core/TWDelegateOperation.h"
#include "web/TWAPPHTTPRequest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

const TWDelegateOperation didReceiveResponseOperation("didReceiveResponse");
const TWDelegateOperation didReceiveDataOperation("didReceiveData");
const TWDelegateOperation didFinishLoadingOperation("didFinishLoading");
const TWDelegateOperation didFailWithErrorOperation("didFailWithError");

// Calls the named operation on the request's delegate with the request itself, wrapped in a
// QVariant, as its one argument.
void forward(const TWDelegateOperation &operation, TWAPPHTTPRequest *request)
{
    operation.call(request->delegate(), QVariant::fromValue(request));
}

// Whether the transfer broke off, as against a whole response whose status Qt also reports as
// an error (404, 500, ...).
bool isTransportError(const QNetworkReply *task)
{
    const QNetworkReply::NetworkError error = task->error();
    if (error == QNetworkReply::NoError)
        return false;
    // Codes below ProxyConnectionRefusedError are Qt's network-layer errors, such as refused
    // connections, time-outs, TLS failures and aborts, and they always count. A later code counts
    // only when no HTTP status arrived, so a 404 reply, which has a status, is left to the status
    // check.
    const bool networkLayer = error < QNetworkReply::ProxyConnectionRefusedError;
    return networkLayer || !task->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Only the scheme, host and port the caller named may be asked: a redirect elsewhere would carry
// the identity headers to a server nobody chose.
bool isSameOrigin(const QUrl &named, const QUrl &target)
{
    const int defaultPort = named.scheme() == QLatin1String("https") ? 443 : 80;
    return target.scheme() == named.scheme()
        && target.host().compare(named.host(), Qt::CaseInsensitive) == 0
        && target.port(defaultPort) == named.port(defaultPort);
}

// Kept on each transfer of an exchange, so they go with it.
const char *const redirectsFollowed = "rcduRedirectsFollowed";
// Both properties are read back in followRedirect, so each redirect step knows how many steps came
// before it and shares the first step's deadline.
const char *const exchangeDeadline = "rcduExchangeDeadline";

int milliseconds(double seconds)
{
    // Rounds up, so 0.0001 s still waits 1 ms, and caps the result at the largest int for very
    // long deadlines.
    return static_cast<int>(
        std::min(std::ceil(seconds * 1000.0), double(std::numeric_limits<int>::max())));
}

} // namespace

TWAPPHTTPController::TWAPPHTTPController()
    : m_session(new QNetworkAccessManager(this))
{
}

TWAPPHTTPController *TWAPPHTTPController::sharedController()
{
    // Never destroyed: the session must outlive every request, however late it ends.
    static TWAPPHTTPController *const controller = new TWAPPHTTPController;
    return controller;
}

QNetworkAccessManager *TWAPPHTTPController::sharedSession()
{
    return sharedController()->m_session;
}

QList<QSslCertificate> TWAPPHTTPController::extraCaCertificates()
{
    // The variable is read for each new transfer, but the file is read again only when the path
    // changes. An unchanged path returns the cached list, even an empty one from an unreadable
    // file.
    const QString path = qEnvironmentVariable("RCDU_EXTRA_CA_CERTIFICATES");
    if (path == m_extraCaPath)
        return m_extraCaCertificates;
    m_extraCaPath = path;
    m_extraCaCertificates.clear();
    if (path.isEmpty())
        return m_extraCaCertificates;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        m_extraCaCertificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (m_extraCaCertificates.isEmpty())
        qCWarning(rcduWeb) << "No CA certificate read from" << path;
    return m_extraCaCertificates;
}

QNetworkReply *TWAPPHTTPController::createTaskForRequest(
    const std::shared_ptr<TWAPPHTTPRequest> &request)
{
    // Without a prepared QNetworkRequest there is nothing to send; submit builds one before
    // calling here.
    if (!request || !request->networkRequest())
        return nullptr;
    // A copy is changed, so the CA set and the redirect policy are not written back into the
    // request's own QNetworkRequest.
    QNetworkRequest networkRequest = *request->networkRequest();
    const QUrl url = networkRequest.url();
    // Unparsable URLs and schemes other than http and https are refused before any transfer is
    // made, and the request is not listed.
    if (!url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qCWarning(rcduWeb) << "No transfer for the URL" << url.toString();
        return nullptr;
    }
    if (const QList<QSslCertificate> extra = extraCaCertificates(); !extra.isEmpty()) {
        QSslConfiguration ssl = networkRequest.sslConfiguration();
        ssl.addCaCertificates(extra);
        networkRequest.setSslConfiguration(ssl);
    }
    // Redirects are followed here, one checked step at a time.
    networkRequest.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A deadline of zero or less means none. Otherwise the clock starts here and spans every
    // redirect step; for example, 2.5 s gives 2500 ms for the whole exchange.
    const double seconds = request->deadline();
    const QDeadlineTimer deadline = seconds > 0.0 ? QDeadlineTimer(milliseconds(seconds))
                                                  : QDeadlineTimer(QDeadlineTimer::Forever);
    QNetworkReply *task = send(*request, networkRequest, request->httpMethod(),
        request->requestBody().value_or(QByteArray()), 0, deadline);
    // The request is listed only once a transfer exists. The list's shared pointer keeps it alive
    // until complete or forgetTask removes it.
    m_requests.append(request);
    return task;
}

QNetworkReply *TWAPPHTTPController::send(TWAPPHTTPRequest &request,
    const QNetworkRequest &networkRequest, const QByteArray &method, const QByteArray &body,
    int redirects, QDeadlineTimer deadline)
{
    // A GET goes without a body argument; other methods pass the body, which may be empty.
    QNetworkReply *task = method == "GET"
        ? m_session->sendCustomRequest(networkRequest, method)
        : m_session->sendCustomRequest(networkRequest, method, body);
    // The request's current task becomes this step's reply, which is how handlers tell a
    // superseded step from the live one.
    request.setTask(task);
    task->setProperty(redirectsFollowed, redirects);
    task->setProperty(exchangeDeadline, QVariant::fromValue(deadline));
    // A bound of zero or less means no limit. The buffer is one byte past the bound, so a body of
    // exactly the bound fits, and a longer body shows it has passed the bound.
    if (const qint64 bound = request.maximumDownloadSize(); bound > 0) {
        // Asks Qt to read no further ahead than this. Qt 6.4 does not hold its HTTP thread to
        // it, so what bounds memory is the abort at the first readyRead past the bound.
        task->setReadBufferSize(bound + 1);
    }
    connect(
        task, &QNetworkReply::metaDataChanged, this, [this, task] { didReceiveResponse(task); });
    connect(task, &QNetworkReply::readyRead, this, [this, task] { didReceiveData(task); });
    connect(task, &QNetworkReply::finished, this, [this, task] { didComplete(task); });
    if (!deadline.isForever()) {
        // The inactivity time-out alone lets a server that sends a byte now and then hold a
        // transfer for ever.
        auto *timer = new QTimer(task);
        timer->setSingleShot(true);
        // Only a request still listed under this reply is abandoned, so a timer from a step that
        // was replaced, finished or forgotten does nothing.
        connect(timer, &QTimer::timeout, this, [this, task] {
            if (const auto running = requestForTask(task))
                abandon(task, *running, TWAPPHTTPRequest::Failure::DeadlinePassed,
                    QStringLiteral("not done within %1 s").arg(running->deadline()));
        });
        // The timer belongs to the reply and goes when the reply is deleted. It runs for the time
        // left, so later redirect steps get only what remains, and a deadline already passed gives
        // 0 and fires on the next turn of the event loop.
        timer->start(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
    }
    return task;
}

std::shared_ptr<TWAPPHTTPRequest> TWAPPHTTPController::requestForTask(
    const QNetworkReply *task) const
{
    for (const auto &request : m_requests) {
        // A null task never matches, not even a request whose own task is null.
        if (task && request->task() == task)
            return request;
    }
    return nullptr;
}

void TWAPPHTTPController::forgetTask(TWAPPHTTPRequest *request, QNetworkReply *task)
{
    // Matched by raw pointer because stopTask also runs from the request's destructor, where no
    // shared pointer to it can be made.
    m_requests.removeIf([request](const auto &listed) { return listed.get() == request; });
    if (!task)
        return;
    // An unfinished reply is aborted. The request is already unlisted, so the abort's finished
    // signal reaches didComplete, which finds no request.
    if (!task->isFinished())
        task->abort();
    task->deleteLater();
}

void TWAPPHTTPController::didReceiveResponse(QNetworkReply *task)
{
    const std::shared_ptr<TWAPPHTTPRequest> request = requestForTask(task);
    if (!request)
        return;
    if (request->debugLevel() >= 4) {
        qCDebug(rcduWeb).noquote()
            << this << "RECEIVED RESPONSE" << task->url()
            << task->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
            << task->rawHeaderPairs();
    }
    // Every response starts a fresh body.
    request->receivedData() = QByteArray("");
    forward(didReceiveResponseOperation, request.get());
    // The delegate may cancel or resubmit inside its callback, and then this step's status is not
    // stored. The status is stored only after the callback, so during it statusCode() still holds
    // the earlier value.
    if (request->task() != task)
        return;
    const QVariant status = task->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        request->setStatusCode(status.toULongLong());
}

void TWAPPHTTPController::didReceiveData(QNetworkReply *task)
{
    const std::shared_ptr<TWAPPHTTPRequest> request = requestForTask(task);
    if (!request)
        return;
    QByteArray &data = request->receivedData();
    data.append(task->readAll());
    const qint64 bound = request->maximumDownloadSize();
    // Each readyRead drains everything Qt holds. For example, with a bound of 1000 and 900 bytes
    // already stored, a 300-byte chunk makes 1200, which is cut to 1000 before the transfer is
    // abandoned.
    if (bound > 0 && data.size() > bound) {
        data.truncate(bound);
        abandon(task, *request, TWAPPHTTPRequest::Failure::TooLarge,
            QStringLiteral("answer longer than %1 bytes").arg(bound));
        return;
    }
    // The delegate hears of data only while the body is still within the bound.
    forward(didReceiveDataOperation, request.get());
}

bool TWAPPHTTPController::followRedirect(
    QNetworkReply *task, TWAPPHTTPRequest &request, const QUrl &target)
{
    // Origin is checked against the URL the caller named, not the previous step, so a chain of
    // redirects cannot drift one hop at a time.
    const QUrl named = request.networkRequest()->url();
    // A relative target is resolved against the current step's URL.
    const QUrl resolved = task->url().resolved(target);
    // This counts the steps already taken: the first redirect sees 0, and a fourth one, seeing 3,
    // is refused.
    const int followed = task->property(redirectsFollowed).toInt();
    QString refusal;
    if (!isSameOrigin(named, resolved))
        refusal = QStringLiteral("redirect to %1 refused").arg(resolved.toString());
    else if (followed >= maximumRedirects)
        refusal = QStringLiteral("more than %1 redirects").arg(maximumRedirects);
    if (!refusal.isEmpty()) {
        qCWarning(rcduWeb).noquote() << named.toString() << refusal;
        request.setFailure(TWAPPHTTPRequest::Failure::RedirectRefused);
        return false;
    }

    // The next step starts from this reply's request, so its headers, CA set and manual redirect
    // policy carry over.
    QNetworkRequest next = task->request();
    next.setUrl(resolved);
    QByteArray method = request.httpMethod();
    QByteArray body = request.requestBody().value_or(QByteArray());
    const int status = task->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // As browsers do: only 307 and 308 repeat a POST; the others fetch the new place.
    if (status != 307 && status != 308 && method != "HEAD") {
        // For example, a 302 after a POST becomes a GET with no body, and its Content-Type and
        // Content-Length are set empty. A HEAD stays a HEAD.
        method = "GET";
        body.clear();
        next.setRawHeader("Content-Type", QByteArray());
        next.setRawHeader("Content-Length", QByteArray());
    }
    // The old reply is cut loose before the next step is sent, so its late signals cannot reach
    // the handlers. Its deadline property is still read below because deleteLater waits for the
    // event loop.
    task->disconnect(this);
    task->deleteLater();
    send(request, next, method, body, followed + 1,
        task->property(exchangeDeadline).value<QDeadlineTimer>());
    return true;
}

void TWAPPHTTPController::abandon(QNetworkReply *task, TWAPPHTTPRequest &request,
    TWAPPHTTPRequest::Failure failure, const QString &why)
{
    qCWarning(rcduWeb).noquote() << request.networkRequest()->url().toString() << why;
    request.setFailure(failure);
    // Cut loose first, so that the abort's own events do not report a second time.
    task->disconnect(this);
    task->abort();
    // The shared pointer taken here keeps the request alive through complete, even after the list
    // lets go of it.
    complete(task, request.shared_from_this());
}

void TWAPPHTTPController::didComplete(QNetworkReply *task)
{
    const std::shared_ptr<TWAPPHTTPRequest> request = requestForTask(task);
    if (!request) {
        task->deleteLater();
        return;
    }
    // Bytes Qt still holds at the finish are taken first, and they may abandon the transfer for
    // size. In that case, or if the delegate resubmitted, this reply no longer belongs to a listed
    // request and nothing more is done.
    if (task->bytesAvailable() > 0) {
        didReceiveData(task);
        if (request->task() != task || !requestForTask(task))
            return;
    }
    const QVariant target = task->attribute(QNetworkRequest::RedirectionTargetAttribute);
    // A redirect is followed only when the reply ended without error. If followRedirect refuses,
    // the failure it set makes complete report an error.
    if (target.isValid() && task->error() == QNetworkReply::NoError
        && followRedirect(task, *request, target.toUrl()))
        return;
    complete(task, request);
}

void TWAPPHTTPController::complete(
    QNetworkReply *task, const std::shared_ptr<TWAPPHTTPRequest> &request)
{
    // deleteLater only schedules the deletion, so the reply's attributes stay readable for the
    // rest of this call.
    task->deleteLater();
    const QVariant status = task->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        request->setStatusCode(status.toULongLong());

    const int statusCode = static_cast<int>(request->statusCode());
    const qint64 level = request->debugLevel();
    // A failure already set (deadline, size, redirect) or a broken transfer is reported as an
    // error. Success needs both no Qt error and the request's own succeeded() check; anything
    // else, such as a whole 404 reply, is a Status failure.
    if (request->failure() != TWAPPHTTPRequest::Failure::None || isTransportError(task)) {
        if (request->failure() == TWAPPHTTPRequest::Failure::None)
            request->setFailure(TWAPPHTTPRequest::Failure::Transport);
        forward(didFailWithErrorOperation, request.get());
        if (level >= 1)
            qCDebug(rcduWeb).noquote()
                << request.get() << statusCode << "FAILED WITH ERROR" << task->errorString();
    } else if (task->error() == QNetworkReply::NoError && request->succeeded()) {
        if (level >= 3) {
            qCDebug(rcduWeb).noquote() << request.get() << statusCode << "RECEIVED"
                                       << request->downloadedDataLength() << "bytes";
            qCDebug(rcduWeb).noquote() << ">>> START <<<";
            qCDebug(rcduWeb).noquote() << QString::fromLatin1(request->downloadedData());
            qCDebug(rcduWeb).noquote() << ">>> EOF <<<";
        } else if (level >= 2) {
            qCDebug(rcduWeb).noquote() << request.get() << statusCode << "SUCCESS";
        }
        forward(didFinishLoadingOperation, request.get());
    } else {
        request->setFailure(TWAPPHTTPRequest::Failure::Status);
        forward(didFailWithErrorOperation, request.get());
        if (level >= 1)
            qCDebug(rcduWeb).noquote() << request.get() << statusCode << "FAILED";
    }
    // A delegate that cancelled or submitted again inside its callback has taken charge.
    if (request->task() == task) {
        m_requests.removeOne(request);
        request->setObject(QVariant());
    }
}
