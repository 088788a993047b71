/*
 * Builds one HTTP exchange's QNetworkRequest from a URL, headers and form fields, and hands it to
 * the shared controller. Headers and fields are ordered name-value lists: setting a name replaces
 * it, and a null header value removes it. With m_postParameterOverload set, repeated field names
 * gather into a list. submit follows a fixed order: stop any running transfer, copy identity
 * headers into fields if asked, append fields to a GET's URL, make the QNetworkRequest if none
 * exists, choose the method, write the body and its headers, then copy every header onto the
 * QNetworkRequest.
 */
#include "web/TWAPPHTTPRequest.h"
#include "web/Logging.h"

#include "appinfo/TWAPP.h"
#include "appinfo/twapp_device.h"
#include "web/TWAPPHTTPController.h"
#include "web/twapp_digest.h"

#include <QNetworkReply>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString contentTypeHeader = QStringLiteral("Content-Type");
const QString contentLengthHeader = QStringLiteral("Content-Length");

// The identity headers, the one list of them: every request gets them, and a request to a
// service of someone else's loses them all, so a header added here can never slip through.
// A null value leaves the header out.
struct IdentityHeader {
    const char *name;
    QString (*value)();
};

// Each value is computed anew for every request. TWSystemName is the one entry that never yields
// null: it sends a single space even when both of its parts are empty.
const IdentityHeader identityHeaders[] = {
    {"TWDeviceID", [] { return twapp_device_id(); }},
    {"TWDeviceType",
        [] {
            const QString model = twapp_device_model();
            // An empty model becomes a null string, so the header is left out rather than sent
            // empty.
            return model.isEmpty() ? QString() : model;
        }},
    {"TWAppID",
        [] {
            const uint32_t appID = TWAPP::applicationID();
            // A zero ID gives a null value and so no header; the version below is handled the same
            // way.
            return appID ? QString::number(appID) : QString();
        }},
    {"TWAppVersion",
        [] {
            const uint32_t version = TWAPP::applicationVersion();
            return version ? QString::number(version) : QString();
        }},
    {"TWSystemName",
        [] { return QStringLiteral("%1 %2").arg(twapp_system_name(), twapp_system_version()); }},
    {"TWAppName",
        [] {
            const QString name = TWAPP::applicationName();
            const QString version = TWAPP::applicationVersionString();
            // Both parts are needed; a name without a version gives no header.
            return name.isEmpty() || version.isEmpty() ? QString()
                                                       : QStringLiteral("%1 %2").arg(name, version);
        }},
};

bool isAsciiAlphanumeric(char c)
{
    // Only ASCII letters and digits count, whatever the locale. A UTF-8 byte above 127 is negative
    // as a char and so fails every range.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The values of a field: its one value, or each of a gathered list.
QVariantList valuesOf(const QVariant &value)
{
    // A single value, even an invalid QVariant, becomes a one-element list.
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList {value};
}

int timeoutMilliseconds(double seconds)
{
    const double milliseconds = seconds * 1000.0;
    // Written as !(x > 0) so that NaN also gives 0, which QNetworkRequest takes as no transfer
    // time-out.
    if (!(milliseconds > 0.0))
        return 0;
    // For example, 1.5 s gives 1500 ms, and 0.0004 s rounds up to 1 ms.
    return static_cast<int>(
        std::min(std::ceil(milliseconds), double(std::numeric_limits<int>::max())));
}

} // namespace

TWAPPHTTPRequest::TWAPPHTTPRequest()
{
    addIdentityHeaders();
}

TWAPPHTTPRequest::~TWAPPHTTPRequest()
{
    m_delegate = nullptr;
    stopTask();
}

std::shared_ptr<TWAPPHTTPRequest> TWAPPHTTPRequest::request()
{
    // Owned by a shared_ptr from the start, as shared_from_this in submit and in the controller's
    // abandon requires.
    return std::shared_ptr<TWAPPHTTPRequest>(new TWAPPHTTPRequest);
}

std::shared_ptr<TWAPPHTTPRequest> TWAPPHTTPRequest::requestWithURL(const QString &url)
{
    auto made = request();
    made->m_url = url;
    return made;
}

std::shared_ptr<TWAPPHTTPRequest> TWAPPHTTPRequest::requestWithNetworkRequest(
    const QNetworkRequest &networkRequest)
{
    auto made = request();
    made->m_networkRequest = networkRequest;
    return made;
}

std::shared_ptr<TWAPPHTTPRequest> TWAPPHTTPRequest::requestWithURL(const QString &url,
    double /*timeout*/, const QString &authKey, const QString &user, const QString &password,
    uint32_t /*appID*/)
{
    auto made = requestWithURL(url);
    // The signature header is added only when all three strings are non-null and signing produced
    // something; the auth key is the message that is signed.
    if (!authKey.isNull() && !user.isNull() && !password.isNull()) {
        const QString signature = authSignatureForMessage(authKey, user, password);
        if (!signature.isEmpty())
            made->setHTTPHeaderNamed(QStringLiteral("TWSignature"), signature);
    }
    return made;
}

void TWAPPHTTPRequest::addIdentityHeaders()
{
    for (const IdentityHeader &header : identityHeaders)
        setHTTPHeaderNamed(QLatin1String(header.name), header.value());
}

void TWAPPHTTPRequest::removeIdentityHeaders()
{
    for (const IdentityHeader &header : identityHeaders)
        setHTTPHeaderNamed(QLatin1String(header.name), QString());
}

QString TWAPPHTTPRequest::authSignatureForMessage(
    const QString &message, const QString &user, const QString &password)
{
    // An empty user or password, or a null message, yields an empty signature; an empty but
    // non-null message is still signed.
    if (user.isEmpty() || password.isEmpty() || message.isNull())
        return {};
    const QByteArray messageBytes = message.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    char signature[TWAPP_SIGNATURE_SIZE];
    if (!twapp_sign_str(
            messageBytes.constData(), userBytes.constData(), passwordBytes.constData(), signature))
        return {};
    return QString::fromLatin1(signature);
}

QString TWAPPHTTPRequest::urlEncodedStringFrom(const QString &text)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QByteArray encoded;
    // For example, "a b/é" becomes a%20b%2F%C3%A9: é is the UTF-8 bytes C3 A9, and each byte is
    // escaped. Even -, _, . and ~ are escaped.
    for (const char c : text.toUtf8()) {
        if (isAsciiAlphanumeric(c)) {
            encoded.append(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded.append('%').append(hexDigits[byte >> 4]).append(hexDigits[byte & 0xF]);
        }
    }
    return QString::fromLatin1(encoded);
}

QString TWAPPHTTPRequest::base64forData(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

void TWAPPHTTPRequest::setHTTPHeaderNamed(const QString &name, const QString &value)
{
    if (name.isEmpty())
        return;
    // Names compare case-sensitively, so "content-type" and "Content-Type" are kept as two
    // headers; a replaced header moves to the end.
    m_httpHeaders.removeIf([&](const Header &header) { return header.first == name; });
    if (!value.isNull())
        m_httpHeaders.append({name, value});
}

QString TWAPPHTTPRequest::httpHeaderForKey(const QString &name) const
{
    for (const Header &header : m_httpHeaders) {
        if (header.first == name)
            return header.second;
    }
    return {};
}

void TWAPPHTTPRequest::addPostFieldNamed(const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return;
    // Only text, bytes or an invalid QVariant are taken. An invalid value removes the name, and
    // bytes are taken only while the method is already multipart, so the method must be set before
    // binary fields are added.
    const bool isText = value.typeId() == QMetaType::QString;
    const bool isBytes = value.typeId() == QMetaType::QByteArray;
    if (value.isValid() && !isText && !isBytes)
        return;
    if (isBytes && m_requestMethod != MethodPostMultipart)
        return;

    const auto existing = std::find_if(m_postParameters.begin(), m_postParameters.end(),
        [&](const Field &field) { return field.first == name; });
    // Without overloading, or for a new name, the field replaces any earlier one and moves to the
    // end of the list.
    if (!m_postParameterOverload || existing == m_postParameters.end()) {
        if (existing != m_postParameters.end())
            m_postParameters.erase(existing);
        if (value.isValid())
            m_postParameters.append({name, value});
        return;
    }
    // Several values of one name gather in a list.
    QVariantList values = valuesOf(existing->second);
    // For example, adding x="1" and then x="2" gives x=["1","2"] in x's first place. An invalid
    // value leaves the values unchanged, though a single value still becomes a one-element list.
    if (value.isValid())
        values.append(value);
    existing->second = values;
}

QVariant TWAPPHTTPRequest::postParameterNamed(const QString &name) const
{
    for (const Field &field : m_postParameters) {
        if (!name.isEmpty() && field.first == name)
            return field.second;
    }
    return {};
}

void TWAPPHTTPRequest::copyHeadersToFormFields()
{
    static const std::pair<const char *, const char *> copies[] = {
        {"TWDeviceID", "did"},
        {"TWAppID", "aid"},
        {"TWSignature", "auth"},
    };
    // Each non-empty header value is added as a text field under the short name, following the
    // usual replace-or-gather rules.
    for (const auto &[header, field] : copies) {
        const QString value = httpHeaderForKey(QLatin1String(header));
        if (!value.isEmpty())
            addPostFieldNamed(QLatin1String(field), value);
    }
}

void TWAPPHTTPRequest::appendQueryToURL()
{
    // A URL that already has a query gets the fields after it, not a second "?".
    bool first = !m_url.contains(QLatin1Char('?'));
    for (const Field &field : m_postParameters) {
        if (field.second.typeId() != QMetaType::QString)
            continue;
        m_url += first ? QLatin1Char('?') : QLatin1Char('&');
        m_url += field.first + QLatin1Char('=') + urlEncodedStringFrom(field.second.toString());
        first = false;
    }
}

void TWAPPHTTPRequest::chooseMethod()
{
    if (m_requestMethod == MethodPostMultipart) {
        m_httpMethod = "POST";
        // The boundary is made once and kept across submits: a random UUID, base64-encoded into 48
        // characters.
        if (m_multipartBoundary.isEmpty())
            m_multipartBoundary
                = base64forData(QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
        return;
    }
    // Leaving multipart clears the boundary, so generateBody writes a form body.
    m_multipartBoundary.clear();
    // Anything but a form POST is sent as a GET.
    m_httpMethod = m_requestMethod == MethodPostForm ? "POST" : "GET";
}

void TWAPPHTTPRequest::generateBody()
{
    // Only the two POST methods get a body and a Content-Length.
    if (m_requestMethod != MethodPostForm && m_requestMethod != MethodPostMultipart)
        return;
    // A multipart request with no boundary falls back to a form body; in submit, chooseMethod has
    // always set one before this point.
    if (m_requestMethod == MethodPostMultipart && !m_multipartBoundary.isEmpty())
        writeMultipartBody();
    else
        writeFormBody();
    // An empty form leaves m_requestBody unset on a first submit, which gives Content-Length 0.
    if (m_requestBody)
        setHTTPHeaderNamed(contentLengthHeader, QString::number(m_requestBody->size()));
    else
        setHTTPHeaderNamed(contentLengthHeader, QStringLiteral("0"));
}

void TWAPPHTTPRequest::writeMultipartBody()
{
    const QByteArray boundary = m_multipartBoundary.toUtf8();
    QByteArray body;
    // Each part is the delimiter line, a Content-Disposition naming the field, a binary
    // Content-Type for byte values only, a blank line, then the content and CRLF.
    const auto writePart = [&](const QString &name, const QByteArray &content, bool binary) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n";
        if (binary)
            body += "Content-Type: application/octet-stream\r\n";
        body += "\r\n" + content + "\r\n";
    };
    // Each value of a gathered name is a part of its own, as in a form body.
    for (const Field &field : m_postParameters) {
        for (const QVariant &value : valuesOf(field.second)) {
            if (value.typeId() == QMetaType::QByteArray)
                writePart(field.first, value.toByteArray(), true);
            else
                writePart(field.first, value.toString().toUtf8(), false);
        }
    }
    // Without any field the body is the close delimiter alone.
    body += "--" + boundary + "--\r\n";
    m_requestBody = body;
    setHTTPHeaderNamed(contentTypeHeader,
        QStringLiteral("multipart/form-data; boundary=%1").arg(m_multipartBoundary));
}

void TWAPPHTTPRequest::writeFormBody()
{
    if (!m_postParameters.isEmpty()) {
        QStringList pairs;
        for (const Field &field : m_postParameters) {
            for (const QVariant &value : valuesOf(field.second)) {
                // Byte values are left out of a form body.
                if (value.typeId() == QMetaType::QString)
                    pairs.append(
                        field.first + QLatin1Char('=') + urlEncodedStringFrom(value.toString()));
            }
        }
        // For example, a="1" and b=["x","y"] give a=1&b=x&b=y.
        m_requestBody = pairs.join(QLatin1Char('&')).toUtf8();
    }
    // The Content-Type is set even when the form has no fields.
    setHTTPHeaderNamed(
        contentTypeHeader, QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
}

bool TWAPPHTTPRequest::submit()
{
    // Held so the request outlives stopTask and the controller's unlisting during this call;
    // shared_from_this needs the request to be owned by a shared_ptr already.
    const std::shared_ptr<TWAPPHTTPRequest> self = shared_from_this();
    // A request runs one transfer at a time: a new submission replaces the running one.
    stopTask();
    // Clearing the failure lets a resubmitted request report afresh.
    m_failure = Failure::None;
    if (m_useFormBasedAuthentication)
        copyHeadersToFormFields();
    // Fields are appended to the URL before the QNetworkRequest is made from it.
    if (m_requestMethod == MethodGet && !m_postParameters.isEmpty())
        appendQueryToURL();
    if (!m_networkRequest) {
        QNetworkRequest made {QUrl(m_url)};
        made.setAttribute(QNetworkRequest::CacheLoadControlAttribute, m_cachePolicy);
        // m_timeout sets Qt's inactivity time-out; a request built from a supplied QNetworkRequest
        // keeps that request's own settings instead.
        made.setTransferTimeout(timeoutMilliseconds(m_timeout));
        m_networkRequest = made;
    }
    chooseMethod();
    generateBody();
    // Headers are copied after generateBody so that the Content-Type and Content-Length it sets
    // are included.
    for (const Header &header : std::as_const(m_httpHeaders))
        m_networkRequest->setRawHeader(header.first.toUtf8(), header.second.toUtf8());
    logSubmission();
    // The pointer converts to true only when the controller made a transfer.
    return TWAPPHTTPController::sharedController()->createTaskForRequest(self);
}

void TWAPPHTTPRequest::logSubmission() const
{
    // Logs nothing unless both the request's level and the category's debug output are on. Levels
    // 1 and 2 print only the URL; level 3 and above also print the method, headers and any POST
    // body.
    if (m_debugLevel < 1 || !rcduWeb().isDebugEnabled())
        return;
    qCDebug(rcduWeb).noquote() << this << "SENDING REQUEST ...";
    if (m_debugLevel < 3) {
        qCDebug(rcduWeb).noquote() << "\t" + m_networkRequest->url().toString();
        return;
    }
    qCDebug(rcduWeb).noquote() << "\tURL:" << m_networkRequest->url().toString();
    qCDebug(rcduWeb).noquote() << "\tMETHOD:" << m_httpMethod;
    qCDebug(rcduWeb).noquote() << "\tHEADERS:";
    for (const Header &header : m_httpHeaders)
        qCDebug(rcduWeb).noquote() << "\t\t" + header.first + "=" + header.second;
    if (m_requestMethod == MethodPostForm || m_requestMethod == MethodPostMultipart)
        qCDebug(rcduWeb).noquote()
            << "\tBODY:" << QString::fromUtf8(m_requestBody.value_or(QByteArray()));
}

// Uses weak_from_this().lock(), which gives null where shared_from_this would throw if no
// shared_ptr owns the request.
void TWAPPHTTPRequest::cancel()
{
    // Keeps this request alive while the controller lets go of it.
    const std::shared_ptr<TWAPPHTTPRequest> self = weak_from_this().lock();
    stopTask();
    m_data = QByteArray();
}

void TWAPPHTTPRequest::stopTask()
{
    QNetworkReply *task = m_task;
    // Clearing m_task first makes a second call do nothing.
    m_task = nullptr;
    if (!task)
        return;
    // With the task forgotten first, the events the abort raises find no request.
    TWAPPHTTPController::sharedController()->forgetTask(this, task);
}
