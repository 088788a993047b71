#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class TWAPPHTTPRequest;

// The one HTTP session of the process. It turns requests into transfers, keeps each running
// request alive until its transfer ends, stores the status and the received bytes into the
// request and forwards every event to the request's delegate, on the main thread.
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

private:
    TWAPPHTTPController();

    void didReceiveResponse(QNetworkReply *task);
    void didReceiveData(QNetworkReply *task);
    void didComplete(QNetworkReply *task);
    QList<QSslCertificate> extraCaCertificates();

    QNetworkAccessManager *m_session;
    QList<std::shared_ptr<TWAPPHTTPRequest>> m_requests;
    QString m_extraCaPath;
    QList<QSslCertificate> m_extraCaCertificates;
};
