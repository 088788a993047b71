#pragma once

#include "web/TWAPPHTTPRequest.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// The one HTTP session of the process. It turns requests into transfers, keeps each running
// request alive until its transfer ends, stores the status and the received bytes into the
// request and forwards every event to the request's delegate, on the main thread.
//
// Every transfer is bounded while it runs: its body by the request's maximumDownloadSize, its
// length by the request's deadline, and its redirects to at most three that stay with the
// scheme, host and port the caller named, so identity headers never reach another server.
//
// Server certificates are always verified. The PEM file named by the environment variable
// RCDU_EXTRA_CA_CERTIFICATES adds its certificates to the CA set of every transfer, so a
// service's own certificate can be trusted.
class TWAPPHTTPController : public QObject {
    Q_OBJECT

public:
    // Created on first use, on the main thread, and kept for the rest of the process.
    static TWAPPHTTPController *sharedController();
    static QNetworkAccessManager *sharedSession();

    // Starts the request's transfer and lists the request; null when none could be made.
    QNetworkReply *createTaskForRequest(const std::shared_ptr<TWAPPHTTPRequest> &request);
    std::shared_ptr<TWAPPHTTPRequest> requestForTask(const QNetworkReply *task) const;
    // Unlists the request and stops the task, raising no callback.
    void forgetTask(TWAPPHTTPRequest *request, QNetworkReply *task);
    qsizetype numberOfRunningRequests() const { return m_requests.size(); }

    static constexpr int maximumRedirects = 3;

private:
    TWAPPHTTPController();

    void didReceiveResponse(QNetworkReply *task);
    void didReceiveData(QNetworkReply *task);
    QNetworkReply *send(TWAPPHTTPRequest &request, const QNetworkRequest &networkRequest,
        const QByteArray &method, const QByteArray &body, int redirects, QDeadlineTimer deadline);
    // Starts the next step of the exchange; false, with the failure set, when the target is
    // not to be asked.
    bool followRedirect(QNetworkReply *task, TWAPPHTTPRequest &request, const QUrl &target);
    void didComplete(QNetworkReply *task);
    // Ends the transfer at once and reports the failure to the request's delegate.
    void abandon(QNetworkReply *task, TWAPPHTTPRequest &request, TWAPPHTTPRequest::Failure failure,
        const QString &why);
    void complete(QNetworkReply *task, const std::shared_ptr<TWAPPHTTPRequest> &request);
    QList<QSslCertificate> extraCaCertificates();

    QNetworkAccessManager *m_session;
    QList<std::shared_ptr<TWAPPHTTPRequest>> m_requests;
    QString m_extraCaPath;
    QList<QSslCertificate> m_extraCaCertificates;
};
