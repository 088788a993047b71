#include "menu/TWRCDUMenuMetar.h"

#include "menu/Logging.h"
#include "menu/TWRCDUMenuPage.h"
#include "menu/TWRCDUMenuSettings.h"
#include "menu/TWSKYMETAR.h"
#include "menu/metar/TWSKYMETARReportRows.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUScreen.h"

#include <algorithm>

using TWRCDUMenuPage::errorRow;
using TWRCDUMenuPage::wireKey;

namespace {

constexpr qint64 firstReportRow = 6;
constexpr qint64 reportRowsPerPage = 6;

// Four letters, from the scratchpad's characters without its blanks; none when the entry is
// something else. An empty entry gives the empty text.
std::optional<QString> airportEntry(const QString &scratchpad)
{
    QString entry;
    for (const QChar character : scratchpad) {
        if (character != QLatin1Char(' '))
            entry += character.toUpper();
    }
    const bool fourLetters = entry.size() == 4
        && std::all_of(entry.cbegin(), entry.cend(),
            [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
    if (!entry.isEmpty() && !fourLetters)
        return std::nullopt;
    return entry;
}

} // namespace

void TWRCDUMenuMetar::loadSettings()
{
    m_icao = TWRCDUMenuSettings::metarIcao();
}

void TWRCDUMenuMetar::show(TWRCDU &panel, QObject *actions)
{
    TWRCDUScreen *display = panel.screen();
    display->setLeftLine(0, "  METAR REPORT FOR:");
    display->setLineColour(0, TWAPPColour::yellowColour());
    TWRCDUMenuPage::showCaption(*display, 3, "  AIRPORT ID");
    const QByteArray airport = m_icao.isEmpty() ? QByteArrayLiteral("< ____")
                                                : QStringLiteral("< %1").arg(m_icao, -4).toLatin1();
    display->setLeftLine(4, airport.constData());

    const bool showsReport = !m_icao.isEmpty() && m_text;
    if (showsReport)
        showReport(panel);
    else if (m_download)
        display->setLeftLine(firstReportRow, "LOADING...");
    wireKey(panel.leftButtonWithIndex(1), actions, "setMETARAPT");

    // Another try is one key away whenever there is an airport, after a failure too; the
    // error, shown once, takes the row first.
    if (!m_errorMessage.isEmpty()) {
        TWRCDUMenuPage::showErrorOnce(*display, m_errorMessage);
    } else if (!m_icao.isEmpty() && (showsReport || !m_download)) {
        display->setRightLine(errorRow, "REFRESH >");
    }
    if (!m_icao.isEmpty())
        wireKey(panel.rightButtonWithIndex(5), actions, "reloadMETAR");
}

void TWRCDUMenuMetar::showReport(TWRCDU &panel)
{
    TWRCDUScreen *display = panel.screen();
    const std::vector<std::string> rows = twsky_metar_report_rows(
        std::string_view(m_text->constData(), std::size_t(m_text->size())),
        std::size_t(display->numberOfCols()));
    const qint64 pages
        = std::max<qint64>(1, (qint64(rows.size()) + reportRowsPerPage - 1) / reportRowsPerPage);
    m_page = std::min(m_page, pages - 1);
    if (pages > 1) {
        const QByteArray indicator = QStringLiteral(" %1/%2").arg(m_page + 1).arg(pages).toLatin1();
        display->setRightLine(0, indicator.constData());
    }
    const std::size_t first = std::size_t(m_page * reportRowsPerPage);
    for (std::size_t index = first; index < rows.size() && index < first + reportRowsPerPage;
         ++index)
        display->setLeftLine(firstReportRow + qint64(index - first), rows[index].c_str());
}

void TWRCDUMenuMetar::enterAirport(const QString &scratchpad, QObject *delegate)
{
    // A download for the airport being replaced would only bring its news.
    release();
    const std::optional<QString> entry = airportEntry(scratchpad);
    setText(std::nullopt);
    if (!entry) {
        qCDebug(rcduMenu) << "refused airport" << scratchpad;
        m_errorMessage = QStringLiteral("  INVALID AIRPORT ID");
        m_icao.clear();
        return;
    }
    m_errorMessage.clear();
    m_icao = *entry;
    TWRCDUMenuSettings::storeMetarIcao(m_icao);
    if (!m_icao.isEmpty())
        refresh(delegate);
}

void TWRCDUMenuMetar::reload(QObject *delegate)
{
    setText(std::nullopt);
    refresh(delegate);
}

void TWRCDUMenuMetar::refresh(QObject *delegate)
{
    release();
    if (m_icao.isEmpty())
        return;
    m_download = new TWSKYMETAR(m_icao, delegate);
    m_download->setDelegate(delegate);
    m_download->startMETARDownload();
}

bool TWRCDUMenuMetar::downloadFinished()
{
    if (!m_download)
        return false;
    const QByteArray report(m_download->mText());
    setText(report.isEmpty() ? std::nullopt : std::optional(report));
    release();
    return true;
}

bool TWRCDUMenuMetar::downloadFailed()
{
    if (!m_download)
        return false;
    if (qstrcmp(m_download->mText(), "NOT FOUND") == 0) {
        m_errorMessage = QStringLiteral("  AIRPORT ID NOT FOUND");
        m_icao.clear();
        TWRCDUMenuSettings::storeMetarIcao(m_icao);
        setText(std::nullopt);
    } else if (m_download->refusedInsecureService()) {
        // The user set the service's address: the page says what to change.
        m_errorMessage = QStringLiteral("  SERVICE NEEDS HTTPS");
    } else {
        m_errorMessage = QStringLiteral("  SERVICE UNAVAILABLE");
    }
    release();
    return true;
}

void TWRCDUMenuMetar::setText(std::optional<QByteArray> text)
{
    m_text = std::move(text);
    m_page = 0;
}

void TWRCDUMenuMetar::release()
{
    if (!m_download)
        return;
    m_download->setDelegate(nullptr);
    // Possibly inside the download's own callback.
    m_download->deleteLater();
    m_download = nullptr;
}
