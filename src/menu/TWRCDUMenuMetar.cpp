/*
 * Keeps the METAR page's airport, remembered in the settings, and one download of its report at a
 * time. Entering an airport or reloading drops any download in progress and starts a new one whose
 * callbacks go to the delegate. downloadFinished() and downloadFailed() store the report or an
 * error and release the download. show() draws the airport, the report wrapped over rows 6 to 11,
 * and either the error or a refresh key.
 */
#include "menu/TWRCDUMenuMetar.h"

#include "menu/Logging.h"
#include "menu/TWRCDUMenuPage.h"
#include "menu/TWRCDUMenuSettings.h"
#include "menu/TWSKYMETAR.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUScreen.h"

#include <algorithm>

using TWRCDUMenuPage::errorRow;
using TWRCDUMenuPage::wireKey;

namespace {

constexpr qint64 firstReportRow = 6;
constexpr qint64 lastReportRow = 11;

// Four letters, from the scratchpad's characters without its blanks; none when the entry is
// something else. An empty entry gives the empty text.
std::optional<QString> airportEntry(const QString &scratchpad)
{
    QString entry;
    for (const QChar character : scratchpad) {
        if (character != QLatin1Char(' '))
            entry += character.toUpper();
    }
    // For example, " egll " becomes "EGLL" and passes, "EGL1" and "EGLLX" are refused, and blanks
    // alone give the empty text.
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
    // A field width of -4 left-aligns the code in four columns, padding it with blanks.
    const QByteArray airport = m_icao.isEmpty() ? QByteArrayLiteral("< ____")
                                                : QStringLiteral("< %1").arg(m_icao, -4).toLatin1();
    display->setLeftLine(4, airport.constData());

    const bool showsReport = !m_icao.isEmpty() && m_text;
    if (showsReport) {
        // Wrapped at the last column; what does not fit in six rows is not shown.
        const qint64 cols = display->numberOfCols();
        qint64 row = firstReportRow;
        qint64 col = 0;
        // For example, with 24 columns the 25th character goes to row 7, column 0, and after 144
        // characters row 12 stops the loop.
        for (const char character : *m_text) {
            if (row > lastReportRow)
                break;
            display->setCharacter(character, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
            if (++col == cols) {
                col = 0;
                ++row;
            }
        }
    }
    wireKey(panel.leftButtonWithIndex(1), actions, "setMETARAPT");

    if (!m_errorMessage.isEmpty()) {
        TWRCDUMenuPage::showErrorOnce(*display, m_errorMessage);
    } else if (showsReport) {
        display->setRightLine(errorRow, "REFRESH >");
        wireKey(panel.rightButtonWithIndex(5), actions, "reloadMETAR");
    }
}

void TWRCDUMenuMetar::enterAirport(const QString &scratchpad, QObject *delegate)
{
    // A download for the airport being replaced would only bring its news.
    release();
    const std::optional<QString> entry = airportEntry(scratchpad);
    // Any report held belongs to the old airport, so it goes even when the entry is refused.
    m_text.reset();
    if (!entry) {
        qCDebug(rcduMenu) << "refused airport" << scratchpad;
        m_errorMessage = QStringLiteral("  INVALID AIRPORT ID");
        m_icao.clear();
        return;
    }
    m_errorMessage.clear();
    m_icao = *entry;
    TWRCDUMenuSettings::storeMetarIcao(m_icao);
    // An empty entry forgets the airport without downloading.
    if (!m_icao.isEmpty())
        refresh(delegate);
}

void TWRCDUMenuMetar::reload(QObject *delegate)
{
    m_text.reset();
    refresh(delegate);
}

void TWRCDUMenuMetar::refresh(QObject *delegate)
{
    release();
    if (m_icao.isEmpty())
        return;
    // The delegate is also the parent and so owns the download; release() detaches it and frees it
    // early.
    m_download = new TWSKYMETAR(m_icao, delegate);
    m_download->setDelegate(delegate);
    m_download->startMETARDownload();
}

bool TWRCDUMenuMetar::downloadFinished()
{
    if (!m_download)
        return false;
    const QByteArray report(m_download->mText());
    // An empty answer counts as no report, so show() draws neither report nor refresh key.
    if (report.isEmpty())
        m_text.reset();
    else
        m_text = report;
    release();
    return true;
}

bool TWRCDUMenuMetar::downloadFailed()
{
    if (!m_download)
        return false;
    // Only this answer clears the airport and its stored setting; any other failure keeps the
    // airport and the report for a later refresh.
    if (qstrcmp(m_download->mText(), "NOT FOUND") == 0) {
        m_errorMessage = QStringLiteral("  AIRPORT ID NOT FOUND");
        m_icao.clear();
        TWRCDUMenuSettings::storeMetarIcao(m_icao);
        m_text.reset();
    } else {
        m_errorMessage = QStringLiteral("  SERVICE UNAVAILABLE");
    }
    release();
    return true;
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
