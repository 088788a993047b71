#include "web/TWAPPHTTPController.h"
#include "web/Logging.h"

#include "core/TWDelegateOperation.h"
#include "web/TWAPPHTTPRequest.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace {

const TWDelegateOperation didReceiveResponseOperation("didReceiveResponse");
const TWDelegateOperation didReceiveDataOperation("didReceiveData");
const TWDelegateOperation didFinishLoadingOperation("didFinishLoading");
const TWDelegateOperation didFailWithErrorOperation("didFailWithError");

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
    const bool networkLayer = error < QNetworkReply::ProxyConnectionRefusedError;
    return networkLayer || !task->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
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
    if (!request || !request->networkRequest())
        return nullptr;
    QNetworkRequest networkRequest = *request->networkRequest();
    const QUrl url = networkRequest.url();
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

    const QByteArray &method = request->httpMethod();
    QNetworkReply *task = method == "GET" ? m_session->sendCustomRequest(networkRequest, method)
                                          : m_session->sendCustomRequest(networkRequest, method,
                                              request->requestBody().value_or(QByteArray()));
    request->setTask(task);
    m_requests.append(request);
    connect(
        task, &QNetworkReply::metaDataChanged, this, [this, task] { didReceiveResponse(task); });
    connect(task, &QNetworkReply::readyRead, this, [this, task] { didReceiveData(task); });
    connect(task, &QNetworkReply::finished, this, [this, task] { didComplete(task); });
    return task;
}

std::shared_ptr<TWAPPHTTPRequest> TWAPPHTTPController::requestForTask(
    const QNetworkReply *task) const
{
    for (const auto &request : m_requests) {
        if (task && request->task() == task)
            return request;
    }
    return nullptr;
}

void TWAPPHTTPController::forgetTask(TWAPPHTTPRequest *request, QNetworkReply *task)
{
    m_requests.removeIf([request](const auto &listed) { return listed.get() == request; });
    if (!task)
        return;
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
    request->receivedData().append(task->readAll());
    forward(didReceiveDataOperation, request.get());
}

void TWAPPHTTPController::didComplete(QNetworkReply *task)
{
    task->deleteLater();
    const std::shared_ptr<TWAPPHTTPRequest> request = requestForTask(task);
    if (!request)
        return;
    if (task->bytesAvailable() > 0) {
        didReceiveData(task);
        if (request->task() != task)
            return;
    }
    const QVariant status = task->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        request->setStatusCode(status.toULongLong());

    const int statusCode = static_cast<int>(request->statusCode());
    const qint64 level = request->debugLevel();
    if (isTransportError(task)) {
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
