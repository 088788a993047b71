#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

// One HTTP exchange. The caller configures the method, form fields and headers, names a
// delegate and calls submit; the shared TWAPPHTTPController runs the transfer and reports to
// the delegate on the main thread.
//
// Requests are shared: a running request is also held by the controller, so its creator may
// drop its own reference after submit. Create them through the factories.
//
// Delegate operations, each optional, Q_INVOKABLE, taking the request as `TWAPPHTTPRequest *`:
// didReceiveResponse, didReceiveData, didFinishLoading (status 200, no transport error) and
// didFailWithError (transport error or any other status). A cancelled request gets none.
//
// Every request carries identity headers of the application and the machine: "TWDeviceID",
// "TWDeviceType", "TWAppID", "TWAppVersion", "TWSystemName", "TWAppName".
class TWAPPHTTPRequest : public QObject, public std::enable_shared_from_this<TWAPPHTTPRequest> {
    Q_OBJECT

public:
    enum : qint64 {
        MethodGet = 0,
        MethodPostForm = 1,
        MethodPostMultipart = 2,
    };

    // Why an exchange failed, as the controller saw it.
    enum class Failure {
        None,
        Transport, // no answer, a broken connection, the inactivity time-out
        Status, // a whole answer whose status is not 200
        TooLarge, // the body passed maximumDownloadSize and was abandoned as it streamed
        DeadlinePassed, // the exchange lasted longer than its deadline
        RedirectRefused, // a redirect to another host or scheme, or one too many
    };

    // A body longer than this is abandoned unless the request asks for less.
    static constexpr qint64 defaultMaximumDownloadSize = 1024 * 1024;
    static constexpr double defaultTimeout = 15.0;

    static std::shared_ptr<TWAPPHTTPRequest> request();
    static std::shared_ptr<TWAPPHTTPRequest> requestWithURL(const QString &url);
    // Sends the given request as it is apart from the headers and the method, with no URL text.
    static std::shared_ptr<TWAPPHTTPRequest> requestWithNetworkRequest(
        const QNetworkRequest &networkRequest);
    // A request for the URL, carrying "TWSignature" over the key when key, user and password
    // are all given. The timeout and application ID leave the request as it is.
    static std::shared_ptr<TWAPPHTTPRequest> requestWithURL(const QString &url, double timeout,
        const QString &authKey, const QString &user, const QString &password, uint32_t appID);
    ~TWAPPHTTPRequest() override;

    // The signature of the message for the user; empty when user or password is empty.
    static QString authSignatureForMessage(
        const QString &message, const QString &user, const QString &password);
    // Every UTF-8 byte but an ASCII letter or digit as "%XX".
    static QString urlEncodedStringFrom(const QString &text);
    static QString base64forData(const QByteArray &data);

    bool postParameterOverload() const { return m_postParameterOverload; }
    void setPostParameterOverload(bool on) { m_postParameterOverload = on; }
    // When on, submit copies the device ID, application ID and signature headers into the form
    // fields "did", "aid" and "auth".
    bool useFormBasedAuthentication() const { return m_useFormBasedAuthentication; }
    void setUseFormBasedAuthentication(bool on) { m_useFormBasedAuthentication = on; }
    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    const QString &url() const { return m_url; }
    // 0 silent; 1 and up log each submission, 2 successes, 3 headers, bodies and the received
    // bytes, 4 responses: all as debug lines of "rcdu.web".
    qint64 debugLevel() const { return m_debugLevel; }
    void setDebugLevel(qint64 level) { m_debugLevel = level; }
    const QString &multipartBoundary() const { return m_multipartBoundary; }
    void setMultipartBoundary(const QString &boundary) { m_multipartBoundary = boundary; }
    qint64 requestMethod() const { return m_requestMethod; }
    void setRequestMethod(qint64 method) { m_requestMethod = method; }
    // Seconds without any data after which the exchange fails.
    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }
    // Seconds the whole exchange may last, however steadily the server keeps sending; none
    // when not above 0.
    double deadline() const { return m_deadline; }
    void setDeadline(double seconds) { m_deadline = seconds; }
    // Body bytes beyond which the transfer is abandoned the moment they arrive, so memory
    // stays flat whatever the server sends; none when not above 0.
    qint64 maximumDownloadSize() const { return m_maximumDownloadSize; }
    void setMaximumDownloadSize(qint64 bytes) { m_maximumDownloadSize = bytes; }
    QNetworkRequest::CacheLoadControl cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(QNetworkRequest::CacheLoadControl policy) { m_cachePolicy = policy; }
    // The caller's context, dropped by the controller when the exchange ends.
    const QVariant &object() const { return m_object; }
    void setObject(const QVariant &object) { m_object = object; }

    // Valid during the delegate's callbacks; 0 until a response arrives.
    quint64 statusCode() const { return m_statusCode; }
    bool succeeded() const { return m_statusCode == 200; }
    // Valid during didFailWithError; None before and after a success.
    Failure failure() const { return m_failure; }
    // Null after a cancel.
    const QByteArray &downloadedData() const { return m_data; }
    qsizetype downloadedDataLength() const { return m_data.size(); }

    // A null value removes the header; an empty name is ignored.
    void setHTTPHeaderNamed(const QString &name, const QString &value);
    QString httpHeaderForKey(const QString &name) const;
    qsizetype numberOfHTTPHeaders() const { return m_httpHeaders.size(); }
    // Leaves out every identity header, for a request to a service that is not ours.
    void removeIdentityHeaders();

    // The value is a QString, or a QByteArray for a multipart request (ignored while the
    // method is another), or invalid to remove the field. With postParameterOverload the
    // values of one name gather in a QVariantList.
    void addPostFieldNamed(const QString &name, const QVariant &value);
    QVariant postParameterNamed(const QString &name) const;
    qsizetype numberOfPostParameters() const { return m_postParameters.size(); }

    // Builds the body of a form request and sets "Content-Type" and "Content-Length".
    void generateBody();
    const std::optional<QByteArray> &requestBody() const { return m_requestBody; }

    // True when the transfer started. A request runs one transfer at a time.
    bool submit();
    // Stops the transfer; no callback follows, and the received bytes are dropped.
    void cancel();

    // For the controller.
    const std::optional<QNetworkRequest> &networkRequest() const { return m_networkRequest; }
    const QByteArray &httpMethod() const { return m_httpMethod; }
    QNetworkReply *task() const { return m_task; }
    void setTask(QNetworkReply *task) { m_task = task; }
    void setStatusCode(quint64 status) { m_statusCode = status; }
    void setFailure(Failure failure) { m_failure = failure; }
    QByteArray &receivedData() { return m_data; }

private:
    TWAPPHTTPRequest();

    using Field = QPair<QString, QVariant>;
    using Header = QPair<QString, QString>;

    void addIdentityHeaders();
    void copyHeadersToFormFields();
    void appendQueryToURL();
    void chooseMethod();
    void writeMultipartBody();
    void writeFormBody();
    void logSubmission() const;
    void stopTask();

    bool m_postParameterOverload = false;
    bool m_useFormBasedAuthentication = false;
    QPointer<QObject> m_delegate;
    std::optional<QNetworkRequest> m_networkRequest;
    QByteArray m_httpMethod;
    QPointer<QNetworkReply> m_task;
    QByteArray m_data {""};
    QString m_url;
    qint64 m_debugLevel = 0;
    std::optional<QByteArray> m_requestBody;
    QString m_multipartBoundary;
    qint64 m_requestMethod = MethodPostForm;
    double m_timeout = defaultTimeout;
    double m_deadline = defaultTimeout;
    qint64 m_maximumDownloadSize = defaultMaximumDownloadSize;
    QNetworkRequest::CacheLoadControl m_cachePolicy = QNetworkRequest::PreferNetwork;
    quint64 m_statusCode = 0;
    Failure m_failure = Failure::None;
    // Kept in the order of insertion, so bodies and logs come out the same each time.
    QList<Header> m_httpHeaders;
    QList<Field> m_postParameters;
    QVariant m_object;
};
