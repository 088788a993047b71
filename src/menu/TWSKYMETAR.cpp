#include "menu/TWSKYMETAR.h"

#include "core/TWDelegateOperation.h"
#include "menu/Logging.h"
#include "web/TWAPPHTTPRequest.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMetaObject>
#include <QSettings>
#include <QUrl>

#include <cstring>

namespace {

const QString publicWeatherCenter = QStringLiteral("https://aviationweather.gov");
const QString serviceURLVariable = QStringLiteral("RCDU_METAR_SERVICE_URL");
const QString serviceURLKey = QStringLiteral("TWRCDUMETARURL");
constexpr double defaultTimeLimit = 15.0;

QString &weatherCenter()
{
    static QString baseURL = publicWeatherCenter;
    return baseURL;
}

double &timeLimitSeconds()
{
    static double seconds = defaultTimeLimit;
    return seconds;
}

// Identity headers may travel in clear text only where they never leave this machine.
bool isInsecureService(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0
        && !QHostAddress(host).isLoopback();
}

QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

// The base URL of our own service; empty when none is configured.
QString serviceBaseURL()
{
    const QString fromEnvironment = qEnvironmentVariable(qPrintable(serviceURLVariable)).trimmed();
    if (!fromEnvironment.isEmpty())
        return withoutTrailingSlashes(fromEnvironment);
    return withoutTrailingSlashes(QSettings().value(serviceURLKey).toString().trimmed());
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The public source's answer as our service would give it: a blank answer means an unknown
// airport, and the report loses its leading "METAR " or "SPECI " word.
QByteArray fromWeatherCenter(const QByteArray &answer)
{
    QByteArray report = answer.trimmed();
    if (report.isEmpty())
        return "NOT FOUND";
    if (report.startsWith("METAR ") || report.startsWith("SPECI "))
        report = report.mid(6).trimmed();
    return report;
}

bool isFailureAnswer(const char *text)
{
    return std::strstr(text, "NOT FOUND") || std::strstr(text, " NIL") || std::strchr(text, '<')
        || std::strchr(text, '>');
}

} // namespace

TWSKYMETAR::TWSKYMETAR(const QString &airportID, QObject *parent)
    : QObject(parent)
    , m_airportID(airportID)
{
}

TWSKYMETAR::~TWSKYMETAR()
{
    dropRequest();
}

std::unique_ptr<TWSKYMETAR> TWSKYMETAR::metarWithText(const char *text, qint64 time)
{
    auto metar = std::make_unique<TWSKYMETAR>();
    metar->setMText(text);
    metar->m_time = time;
    metar->m_state = Ready;
    metar->m_expiry = now() + lifetime;
    return metar;
}

std::unique_ptr<TWSKYMETAR> TWSKYMETAR::metarForAirportID(const QString &airportID)
{
    if (airportID.isEmpty())
        return nullptr;
    auto metar = std::make_unique<TWSKYMETAR>(airportID);
    metar->startMETARDownload();
    return metar;
}

void TWSKYMETAR::setWeatherCenterURL(const QString &baseURL)
{
    weatherCenter() = baseURL.isEmpty() ? publicWeatherCenter : withoutTrailingSlashes(baseURL);
}

void TWSKYMETAR::setMText(const char *text)
{
    std::memset(m_text, 0, sizeof m_text);
    if (text)
        std::strncpy(m_text, text, sizeof m_text - 1);
}

double TWSKYMETAR::timeLimit()
{
    return timeLimitSeconds();
}

void TWSKYMETAR::setTimeLimit(double seconds)
{
    timeLimitSeconds() = seconds > 0.0 ? seconds : defaultTimeLimit;
}

bool TWSKYMETAR::metarExpired() const
{
    return m_expiry < now();
}

std::shared_ptr<TWAPPHTTPRequest> TWSKYMETAR::makeRequest()
{
    const QString service = serviceBaseURL();
    m_fromWeatherCenter = service.isEmpty();
    std::shared_ptr<TWAPPHTTPRequest> request;
    if (m_fromWeatherCenter) {
        request = TWAPPHTTPRequest::requestWithURL(weatherCenter() + "/api/data/metar");
        if (!request)
            return nullptr;
        // Identity headers stay with our own service: the public source gets none of them.
        request->removeIdentityHeaders();
        request->addPostFieldNamed("ids", m_airportID);
        request->addPostFieldNamed("format", QStringLiteral("raw"));
    } else {
        if (isInsecureService(QUrl(service))) {
            qCWarning(rcduMetar).noquote()
                << "METAR service" << service
                << "refused: it needs https:// unless it runs on this machine";
            m_refusedInsecureService = true;
            return nullptr;
        }
        // Unsigned: the application has no user and password to sign with.
        request = TWAPPHTTPRequest::requestWithURL(service + "/api/metar");
        if (!request)
            return nullptr;
        request->addPostFieldNamed("icao", m_airportID);
    }
    // The fields go out as the query of a GET.
    request->setRequestMethod(TWAPPHTTPRequest::MethodGet);
    request->setTimeout(timeLimitSeconds());
    request->setDeadline(timeLimitSeconds());
    // One byte more than the text holds: enough to tell a report that fills the text (or, from
    // the weather centre, one that fits once its leading word is gone) from something else.
    request->setMaximumDownloadSize(textCapacity);
    return request;
}

TWSKYMETAR *TWSKYMETAR::startMETARDownload()
{
    if (m_airportID.isEmpty())
        return nullptr;
    if (m_state == Downloading || m_request)
        return this;
    m_expiry = 0;

    m_refusedInsecureService = false;
    const std::shared_ptr<TWAPPHTTPRequest> request = makeRequest();
    if (m_refusedInsecureService) {
        failBeforeStarting();
        return this;
    }
    if (!request)
        return nullptr;
    m_request = request;
    request->setDelegate(this);
    if (!request->submit()) {
        qCWarning(rcduMetar) << "could not start the METAR download for" << m_airportID;
        dropRequest();
        failBeforeStarting();
        return this;
    }
    m_state = Downloading;
    return this;
}

void TWSKYMETAR::failBeforeStarting()
{
    m_state = Failed;
    // Told on the next pass of the event loop, so that a caller that redraws after starting
    // the download cannot wipe out the news of its failure.
    QMetaObject::invokeMethod(
        this, [this] { report(false); }, Qt::QueuedConnection);
}

void TWSKYMETAR::didFinishLoading(TWAPPHTTPRequest *request)
{
    if (!request || request != m_request.get())
        return;
    const QByteArray answer = request->downloadedData();
    dropRequest();
    finish(m_fromWeatherCenter ? fromWeatherCenter(answer) : answer);
}

void TWSKYMETAR::didFailWithError(TWAPPHTTPRequest *request)
{
    if (!request || request != m_request.get())
        return;
    const quint64 status = request->statusCode();
    dropRequest();
    // The public source says "unknown airport" with no content.
    if (m_fromWeatherCenter && status == 204) {
        finish("NOT FOUND");
        return;
    }
    qCWarning(rcduMetar) << "METAR download for" << m_airportID << "failed, HTTP status" << status;
    fail();
}

void TWSKYMETAR::finish(const QByteArray &answer)
{
    std::memset(m_text, 0, sizeof m_text);
    // A report never comes near the text's size: a longer answer is something else, and
    // showing an empty report as ready would hide that.
    if (answer.size() >= textCapacity) {
        qCWarning(rcduMetar) << "METAR answer for" << m_airportID << "is" << answer.size()
                             << "bytes, too long for a report";
        fail();
        return;
    }
    std::memcpy(m_text, answer.constData(), static_cast<std::size_t>(answer.size()));
    for (char *c = m_text; *c; ++c) {
        if (*c == '\r' || *c == '\n')
            *c = ' ';
    }
    m_state = isFailureAnswer(m_text) ? Failed : Ready;
    m_expiry = now() + lifetime;
    report(m_state == Ready);
}

void TWSKYMETAR::fail()
{
    m_state = Failed;
    m_expiry = now() + lifetime;
    report(false);
}

void TWSKYMETAR::report(bool finished)
{
    static const TWTypedDelegateOperation<void()> didFinish("metarDidFinishLoading");
    static const TWTypedDelegateOperation<void()> didFail("metarDidFailWithError");
    // Forgotten before the call, which may release this object.
    const QPointer<QObject> delegate = m_delegate;
    m_delegate = nullptr;
    (finished ? didFinish : didFail).call(delegate);
}

void TWSKYMETAR::dropRequest()
{
    if (!m_request)
        return;
    // The controller sees a running transfer to its end; nothing of it reaches this object.
    m_request->setDelegate(nullptr);
    m_request.reset();
}
