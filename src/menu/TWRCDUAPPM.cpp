#include "menu/TWRCDUAPPM.h"

#include "appinfo/TWAPP.h"
#include "bus/twmp_net.h"
#include "core/TWDelegateOperation.h"
#include "menu/Logging.h"
#include "menu/TWRCDUBrowserPage.h"
#include "menu/TWRCDUCallEntry.h"
#include "menu/TWRCDUMenuSettings.h"
#include "menu/TWSKYMETAR.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUFunctionKeys.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "ui/TWFonts.h"
#include "ui/TWScroller.h"
#include "ui/UIScrollView.h"
#include "ui/UITextView.h"

#include <QFile>
#include <QTextDocument>
#include <QTimer>

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>

using TWRCDUFunctionKeys::Key;

namespace {

constexpr uint8_t titleFontSize = 25;
constexpr uint8_t captionFontSize = 20;
constexpr uint8_t errorFontSize = 23;
constexpr qint64 errorRow = 12;

constexpr uint32_t midPrevPage = 0x21001F54;
constexpr uint32_t midNextPage = 0x21001F55;
constexpr uint32_t midExec = 0x21001F5F;

// The function key block: IDENT, MENU and PREV PAGE in the first column, LEGAL, SIMS and NEXT
// PAGE in the second, CALL and METAR in the second row, EXEC apart on the right.
const TWRCDUFunctionKeys::KeySet menuKeys = {{
    Key {"IDENT", 0},
    Key {"MENU", 0},
    std::nullopt,
    Key {"PREV PAGE", midPrevPage},
    Key {"LEGAL", 0},
    Key {"SIMS", 0},
    std::nullopt,
    Key {"NEXT PAGE", midNextPage},
    std::nullopt,
    Key {"CALL", 0},
    std::nullopt,
    Key {"METAR", 0},
    std::nullopt,
    std::nullopt,
    Key {"==== EXEC", midExec},
}};

const char *const makerNotice[] = {
    "(C) 2026 RCDU AUTHORS",
    "MIT LICENSE: SEE LEGAL",
    "WWW.REMOTECDU.NET",
};

// The legal text leaves the scratchpad band at the bottom of the screen uncovered.
constexpr qreal legalScratchpadBand = 22.5;
constexpr int legalFontSize = 16;

const TWDelegateOperation &selectTargetOperation()
{
    static const TWDelegateOperation operation("selectTarget");
    return operation;
}

// The first words of a target's label, by the sender kind in its node word.
const char *targetLabel(uint32_t nodeWord)
{
    switch (nodeWord >> 24) {
    case 0x01:
        return "< SIM ";
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
        return "< X-Plane ";
    case 0x10:
        return "< FS9 ";
    case 0x11:
        return "< FSX ";
    case 0x12:
        return "< P3D ";
    case 0x30:
        return "< ELITE ";
    default:
        return "< FLIGHT ";
    }
}

QString targetText(const std::string &address, uint32_t port)
{
    return QStringLiteral("%1:%2").arg(QString::fromStdString(address)).arg(port);
}

// The character a keypad key types, or 0 for a key that does not type.
char typedCharacter(uint8_t key)
{
    if (key >= 0x40 && key <= 0x49)
        return static_cast<char>('0' + (key - 0x40));
    if (key >= 0x60 && key <= 0x79)
        return static_cast<char>('A' + (key - 0x60));
    switch (key) {
    case 0x4A:
        return '.';
    case 0x4B:
        return '-';
    case 0x7A:
        return ' ';
    case 0x7C:
        return '/';
    default:
        return 0;
    }
}

constexpr uint8_t keyDelete = 0x7B;
constexpr uint8_t keyClear = 0x7D;

void wireKey(
    TWRCDUButton *key, QObject *delegate, const char *selector, const QVariant &resource = {})
{
    if (!key)
        return;
    key->setButtonDelegate(delegate);
    key->setButtonSelector(selector);
    key->setButtonResource(resource);
}

} // namespace

TWRCDUAPPM::TWRCDUAPPM(Passkey passkey, const QRectF &frame, QWidget *parent)
    : TWRCDU(passkey, frame, parent)
{
}

void TWRCDUAPPM::build()
{
    TWRCDU::build();
    m_browserPage = new TWRCDUBrowserPage(*this);
    loadSettings();
    addMenuKeys();
    initialiseFMC();
}

void TWRCDUAPPM::loadSettings()
{
    m_callAddress = TWRCDUMenuSettings::callAddress().value_or(0);
    m_callPort = TWRCDUMenuSettings::callPort().value_or(defaultCallPort);
    m_metarIcao = TWRCDUMenuSettings::metarIcao();
}

void TWRCDUAPPM::addMenuKeys()
{
    setExecButton(TWRCDUFunctionKeys::add(*this, menuKeys));
    const auto actionKey = [this](const char *tag, const char *action) {
        TWRCDUButton *key = buttonWithTag(QString::fromLatin1(tag));
        if (key)
            key->setButtonSelector(action);
        return key;
    };
    m_identButton = actionKey("IDENT", "selectIdent");
    m_menuButton = actionKey("MENU", "selectMenu");
    m_prevButton = actionKey("PREV PAGE", "previousPage");
    m_legalButton = actionKey("LEGAL", "selectLegal");
    m_listButton = actionKey("SIMS", "selectList");
    m_nextButton = actionKey("NEXT PAGE", "nextPage");
    m_callButton = actionKey("CALL", "selectCall");
    m_metarButton = actionKey("METAR", "selectMETAR");
}

// Lamp test and page changes.

void TWRCDUAPPM::initialiseFMC()
{
    if (m_fmcState == Initialising)
        return;
    setLamps(true);
    setFmcState(Initialising);
    if (!m_lampTestTimer) {
        m_lampTestTimer = new QTimer(this);
        m_lampTestTimer->setSingleShot(true);
        m_lampTestTimer->setInterval(1000);
        connect(m_lampTestTimer, &QTimer::timeout, this, &TWRCDUAPPM::finishInit);
    }
    m_lampTestTimer->start();
}

void TWRCDUAPPM::finishInit()
{
    // A page chosen during the lamp test stays, but the lamps go out all the same.
    if (m_fmcState == Initialising)
        setFmcState(twmp_tgt_count() > 0 ? TargetList : Waiting);
    setLamps(false);
}

void TWRCDUAPPM::setLamps(bool on)
{
    for (TWRCDUSMSGView *light : {msgLeftUp(), msgLeftDown(), msgRightUp(), msgRightDown()})
        light->setVisible(on);
    setExecLight(on);
}

void TWRCDUAPPM::setFmcState(qint64 state)
{
    if (state == m_fmcState)
        return;
    m_fmcState = state;
    hideLegalViews();
    m_browserPage->hide();
    switch (state) {
    case Initialising:
        redraw(&TWRCDUAPPM::showInitialising);
        break;
    case Ident:
        redraw(&TWRCDUAPPM::showIdent);
        break;
    case Waiting:
        redraw(&TWRCDUAPPM::showWait);
        break;
    case Menu:
        redraw(&TWRCDUAPPM::showMenu);
        break;
    case Call:
        redraw(&TWRCDUAPPM::showCall);
        break;
    case Metar:
        redraw(&TWRCDUAPPM::showMETAR);
        refreshMETAR();
        break;
    case Legal:
        redraw(&TWRCDUAPPM::showLegal);
        break;
    case Browser:
        redraw(nullptr);
        m_browserPage->show();
        break;
    default:
        // The target list draws itself at the next tick.
        redraw(nullptr);
        break;
    }
}

void TWRCDUAPPM::redraw(Page page)
{
    clearDisplay();
    m_cursorPosition = 0;
    m_busProblemShown = false;
    if (page)
        (this->*page)();
    showBusProblemIfEmpty();
}

void TWRCDUAPPM::selectIdent(const QVariant &)
{
    setFmcState(Ident);
}

void TWRCDUAPPM::selectList(const QVariant &)
{
    setFmcState(TargetList);
}

void TWRCDUAPPM::selectMenu(const QVariant &)
{
    setFmcState(Menu);
}

void TWRCDUAPPM::selectCall(const QVariant &)
{
    setFmcState(Call);
}

void TWRCDUAPPM::selectMETAR(const QVariant &)
{
    setFmcState(Metar);
}

void TWRCDUAPPM::selectLegal(const QVariant &)
{
    setFmcState(Legal);
}

void TWRCDUAPPM::selectBrowser(const QVariant &)
{
    setFmcState(Browser);
}

// The tick.

void TWRCDUAPPM::showTime(QObject *)
{
    if (m_fmcState == Waiting && twmp_tgt_first())
        setFmcState(TargetList);
    if (m_fmcState == TargetList)
        refreshTargetList();
    if (m_fmcState == Browser)
        m_browserPage->refresh();
    advanceCall();
}

void TWRCDUAPPM::advanceCall()
{
    if (m_callState == CallIdle || !hasCallTarget())
        return;
    twmp_net_tgt_list_s *target
        = twmp_tgt_find(TWRCDUCallEntry::addressText(m_callAddress).c_str(), m_callPort);
    const uint32_t before = m_callState;
    if (!target || target->heard < 1) {
        // Still calling, or the established target has gone.
        if (m_callState == CallEstablished)
            m_callState = CallIdle;
    } else {
        // Heard at last: from now on it ages out like an announced target.
        target->active = target->heard;
        const bool recent = twmp_now() - target->heard < callSilenceLimit;
        if (m_callState == Calling && recent) {
            m_callState = CallEstablished;
            selectTargetOperation().call(delegate(), callTargetText());
        } else if (m_callState == CallEstablished && !recent) {
            m_callState = CallIdle;
        }
    }
    if (m_callState == before)
        return;
    qCDebug(rcduMenu) << "call to" << callTargetText() << "went from state" << before << "to"
                      << m_callState;
    if (m_fmcState == Call)
        redraw(&TWRCDUAPPM::showCall);
}

// Pages.

void TWRCDUAPPM::showIdent()
{
    TWRCDUScreen *display = screen();
    display->setLeftLine(0, "          IDENT");
    display->setLineFontSize(0, titleFontSize);
    display->setLineColour(0, TWAPPColour::lightBlueColour());
    const QByteArray nameAndVersion
        = QStringLiteral("%1 %2")
              .arg(TWAPP::applicationName(), TWAPP::applicationVersionName())
              .toLatin1();
    display->setRightLine(8, nameAndVersion.constData());
    display->setLineFontSize(8, titleFontSize);
    qint64 row = 9;
    for (const char *line : makerNotice) {
        display->setRightLine(row, line);
        display->setLineFontSize(row, titleFontSize);
        ++row;
    }
    display->setLeftLine(12, "-FOR SIMULATION USE ONLY-");
    display->setLineColour(12, TWAPPColour::yellowColour());
}

void TWRCDUAPPM::showInitialising()
{
    showIdent();
    screen()->setLeftLine(2, "INITIALISING FMC ...");
}

void TWRCDUAPPM::showWait()
{
    showIdent();
    TWRCDUScreen *display = screen();
    display->clearLine(0);
    display->setLeftLine(0, "WAITING FOR FMC SIMS ...");
    display->setLineColour(1, TWAPPColour::lightBlueColour());
    display->setLeftLine(2, "PLEASE LAUNCH A SIMULATOR");
    display->setLeftLine(3, "WITH AN FMC AND THE SKY");
    display->setLeftLine(4, "PLUGIN INSTALLED");
}

void TWRCDUAPPM::showMenu()
{
    TWRCDUScreen *display = screen();
    display->setLeftLine(2, "< IDENT");
    display->setLeftLine(4, "< SELECT SIM / FMC");
    display->setLeftLine(6, "< CALL SIM ON IP ADDR");
    display->setLeftLine(8, "< DOWNLOAD METAR");
    display->setLeftLine(10, "< BROWSER CDU");
    wireKey(leftButtonWithIndex(0), this, "selectIdent");
    wireKey(leftButtonWithIndex(1), this, "selectList");
    wireKey(leftButtonWithIndex(2), this, "selectCall");
    wireKey(leftButtonWithIndex(3), this, "selectMETAR");
    wireKey(leftButtonWithIndex(4), this, "selectBrowser");
}

void TWRCDUAPPM::refreshTargetList()
{
    const uint32_t count = twmp_tgt_count();
    if (count == 0) {
        setFmcState(Waiting);
        return;
    }
    TWRCDUScreen *display = screen();
    for (qint64 row = 2; row <= 12; row += 2)
        display->clearLine(row);
    // Keys beside rows that lost their target must not select it any more.
    clearSideButtonTargets();
    display->setLineColour(0, TWAPPColour::yellowColour());
    display->setLeftLine(0, "  CONNECT TO FMC:");

    const qint64 lastPage = (count - 1) / targetsPerPage;
    m_listDisplayPage = std::min(m_listDisplayPage, lastPage);
    const QByteArray indicator
        = QStringLiteral(" %1/%2").arg(m_listDisplayPage + 1).arg(lastPage + 1).toLatin1();
    display->setRightLine(0, indicator.constData());

    const twmp_net_tgt_list_s *target = twmp_tgt_first();
    for (qint64 skip = targetsPerPage * m_listDisplayPage; target && skip > 0; --skip)
        target = target->next;
    for (qint64 index = 0; target && index < targetsPerPage; ++index, target = target->next) {
        const std::string label = targetLabel(target->type)
            + TWRCDUCallEntry::addressText(target->addr.sin_addr.s_addr);
        display->setLeftLine(2 + 2 * index, label.c_str());
        wireTargetKey(index, *target);
    }
}

void TWRCDUAPPM::wireTargetKey(qint64 index, const twmp_net_tgt_list_s &target)
{
    const QString text = targetText(
        TWRCDUCallEntry::addressText(target.addr.sin_addr.s_addr), ntohs(target.addr.sin_port));
    wireKey(leftButtonWithIndex(index), delegate(), "selectTarget", text);
}

void TWRCDUAPPM::previousPage(const QVariant &)
{
    if (m_fmcState != TargetList)
        return;
    if (m_listDisplayPage > 0)
        --m_listDisplayPage;
    refreshTargetList();
}

void TWRCDUAPPM::nextPage(const QVariant &)
{
    if (m_fmcState != TargetList)
        return;
    ++m_listDisplayPage;
    refreshTargetList();
}

// The CALL page.

bool TWRCDUAPPM::hasCallTarget() const
{
    return m_callAddress != 0 && m_callPort != 0;
}

QString TWRCDUAPPM::callTargetText() const
{
    return targetText(TWRCDUCallEntry::addressText(m_callAddress), m_callPort);
}

void TWRCDUAPPM::showCall()
{
    if (!hasCallTarget())
        m_callState = CallIdle;
    TWRCDUScreen *display = screen();
    const char *title = m_callState == CallEstablished ? "  CALL ESTABLISHED"
        : m_callState == Calling                       ? "  CALLING FMC..."
                                                       : "  CALL FMC ON:";
    display->setLineColour(0, TWAPPColour::yellowColour());
    display->setLeftLine(0, title);

    const char marker = m_callState == CallIdle ? '<' : ' ';
    display->setLeftLine(3, "  IP ADDRESS");
    display->setLineColour(3, TWAPPColour::lightBlueColour());
    display->setLineFontSize(3, captionFontSize);
    const QByteArray address = m_callAddress == 0
        ? QByteArrayLiteral("< ___.___.___.___")
        : marker + (' ' + QByteArray::fromStdString(TWRCDUCallEntry::addressText(m_callAddress)));
    display->setLeftLine(4, address.constData());

    display->setLeftLine(7, "  UDP PORT");
    display->setLineColour(7, TWAPPColour::lightBlueColour());
    display->setLineFontSize(7, captionFontSize);
    const QByteArray port = marker + (' ' + QByteArray::number(m_callPort));
    display->setLeftLine(8, port.constData());

    if (!m_callErrorMessage.isEmpty()) {
        // An error shows once.
        display->setLeftLine(errorRow, m_callErrorMessage.toLatin1().constData());
        display->setLineColour(errorRow, TWAPPColour::orangeColour());
        display->setLineFontSize(errorRow, errorFontSize);
        m_callErrorMessage.clear();
    } else if (hasCallTarget()) {
        const char *action = m_callState == CallIdle ? "CONNECT >"
            : m_callState == Calling                 ? "CANCEL >"
                                                     : "DISCONNECT >";
        display->setRightLine(errorRow, action);
        wireKey(rightButtonWithIndex(5), this,
            m_callState == CallIdle ? "setCallConnect" : "setCallConnectCancel");
    }

    if (m_callState == CallIdle) {
        wireKey(leftButtonWithIndex(1), this, "setCallIPAddr");
        wireKey(leftButtonWithIndex(3), this, "setCallPort");
    }
}

void TWRCDUAPPM::setCallIPAddr(const QVariant &)
{
    if (const std::optional<QString> text = scratchpadText()) {
        const std::optional<uint32_t> address
            = TWRCDUCallEntry::parseAddress(text->toLatin1().constData());
        if (address) {
            m_callAddress = *address;
            TWRCDUMenuSettings::storeCallAddress(*address);
        } else {
            qCDebug(rcduMenu) << "refused call address" << *text;
            m_callErrorMessage = QStringLiteral("INVALID IP ADDRESS");
        }
    }
    redraw(&TWRCDUAPPM::showCall);
}

void TWRCDUAPPM::setCallPort(const QVariant &)
{
    if (const std::optional<QString> text = scratchpadText()) {
        const std::optional<uint32_t> port
            = TWRCDUCallEntry::parsePort(text->toLatin1().constData());
        if (port) {
            m_callPort = *port;
            TWRCDUMenuSettings::storeCallPort(*port);
        } else {
            qCDebug(rcduMenu) << "refused call port" << *text;
            m_callErrorMessage = QStringLiteral("INVALID PORT NUMBER");
        }
    }
    redraw(&TWRCDUAPPM::showCall);
}

void TWRCDUAPPM::setCallConnect(const QVariant &)
{
    if (m_callState != CallIdle)
        return;
    m_callState = Calling;
    // The address and port passed their checks when they were entered or loaded.
    if (hasCallTarget()) {
        const std::string address = TWRCDUCallEntry::addressText(m_callAddress);
        if (twmp_net_tgt_list_s *target = twmp_tgt_find(address.c_str(), m_callPort))
            target->active = 0;
        else
            twmp_tgt_call(address.c_str(), m_callPort, TWMP_NODE_CALLED);
    }
    redraw(&TWRCDUAPPM::showCall);
}

void TWRCDUAPPM::setCallConnectCancel(const QVariant &)
{
    if (m_callState == CallIdle)
        return;
    if (hasCallTarget())
        twmp_tgt_uncall(TWRCDUCallEntry::addressText(m_callAddress).c_str(), m_callPort);
    m_callState = CallIdle;
    redraw(&TWRCDUAPPM::showCall);
}

// The METAR page.

namespace {

constexpr qint64 metarFirstRow = 6;
constexpr qint64 metarLastRow = 11;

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

void TWRCDUAPPM::showMETAR()
{
    TWRCDUScreen *display = screen();
    display->setLeftLine(0, "  METAR REPORT FOR:");
    display->setLineColour(0, TWAPPColour::yellowColour());
    display->setLeftLine(3, "  AIRPORT ID");
    display->setLineColour(3, TWAPPColour::lightBlueColour());
    display->setLineFontSize(3, captionFontSize);
    const QByteArray airport = m_metarIcao.isEmpty()
        ? QByteArrayLiteral("< ____")
        : QStringLiteral("< %1").arg(m_metarIcao, -4).toLatin1();
    display->setLeftLine(4, airport.constData());

    const bool showsReport = !m_metarIcao.isEmpty() && m_metarText;
    if (showsReport) {
        // Wrapped at the last column; what does not fit in six rows is not shown.
        const qint64 cols = display->numberOfCols();
        qint64 row = metarFirstRow;
        qint64 col = 0;
        for (const char character : *m_metarText) {
            if (row > metarLastRow)
                break;
            display->setCharacter(character, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
            if (++col == cols) {
                col = 0;
                ++row;
            }
        }
    }
    wireKey(leftButtonWithIndex(1), this, "setMETARAPT");

    if (!m_metarErrorMessage.isEmpty()) {
        // An error shows once.
        display->setLeftLine(errorRow, m_metarErrorMessage.toLatin1().constData());
        display->setLineColour(errorRow, TWAPPColour::orangeColour());
        display->setLineFontSize(errorRow, errorFontSize);
        m_metarErrorMessage.clear();
    } else if (showsReport) {
        display->setRightLine(errorRow, "REFRESH >");
        wireKey(rightButtonWithIndex(5), this, "reloadMETAR");
    }
}

void TWRCDUAPPM::setMETARAPT(const QVariant &)
{
    // A download for the airport being replaced would only bring its news.
    releaseMETAR();
    // A bus problem in the scratchpad is no entry of the user's.
    const QString scratchpad = scratchpadText().value_or(QString());
    const std::optional<QString> entry = airportEntry(scratchpad);
    m_metarText.reset();
    if (!entry) {
        qCDebug(rcduMenu) << "refused airport" << scratchpad;
        m_metarErrorMessage = QStringLiteral("  INVALID AIRPORT ID");
        m_metarIcao.clear();
    } else {
        m_metarErrorMessage.clear();
        m_metarIcao = *entry;
        TWRCDUMenuSettings::storeMetarIcao(m_metarIcao);
        if (!m_metarIcao.isEmpty())
            refreshMETAR();
    }
    redraw(&TWRCDUAPPM::showMETAR);
}

void TWRCDUAPPM::reloadMETAR(const QVariant &)
{
    m_metarText.reset();
    refreshMETAR();
    if (m_fmcState == Metar)
        redraw(&TWRCDUAPPM::showMETAR);
}

void TWRCDUAPPM::refreshMETAR()
{
    releaseMETAR();
    if (m_metarIcao.isEmpty())
        return;
    m_metar = new TWSKYMETAR(m_metarIcao, this);
    m_metar->setDelegate(this);
    m_metar->startMETARDownload();
}

void TWRCDUAPPM::metarDidFinishLoading()
{
    if (!m_metar)
        return;
    const QByteArray report(m_metar->mText());
    if (report.isEmpty())
        m_metarText.reset();
    else
        m_metarText = report;
    releaseMETAR();
    if (m_fmcState == Metar)
        redraw(&TWRCDUAPPM::showMETAR);
}

void TWRCDUAPPM::metarDidFailWithError()
{
    if (!m_metar)
        return;
    if (qstrcmp(m_metar->mText(), "NOT FOUND") == 0) {
        m_metarErrorMessage = QStringLiteral("  AIRPORT ID NOT FOUND");
        m_metarIcao.clear();
        TWRCDUMenuSettings::storeMetarIcao(m_metarIcao);
        m_metarText.reset();
    } else {
        m_metarErrorMessage = QStringLiteral("  SERVICE UNAVAILABLE");
    }
    releaseMETAR();
    if (m_fmcState == Metar)
        redraw(&TWRCDUAPPM::showMETAR);
}

void TWRCDUAPPM::releaseMETAR()
{
    if (!m_metar)
        return;
    m_metar->setDelegate(nullptr);
    // Possibly inside the download's own callback.
    m_metar->deleteLater();
    m_metar = nullptr;
}

// The legal page.

void TWRCDUAPPM::showLegal()
{
    if (!m_legalScrollView)
        createLegalViews();
    m_legalScrollView->show();
    m_legalView->show();
}

void TWRCDUAPPM::createLegalViews()
{
    QFile file(QStringLiteral(":/LICENSE.txt"));
    if (file.open(QIODevice::ReadOnly))
        m_legalText = QString::fromUtf8(file.readAll());
    else
        qCWarning(rcduMenu) << "no legal text:" << file.errorString();

    const QRectF screenFrame = screen()->frame();
    const QRectF area(
        0.0, legalScratchpadBand, screenFrame.width(), screenFrame.height() - legalScratchpadBand);
    m_legalScrollView = new UIScrollView(area);
    m_legalScrollView->setFrameShape(QFrame::NoFrame);
    m_legalScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_legalScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_legalScrollView->setVerticalScroller(new TWScroller);
    m_legalScrollView->viewport()->setAutoFillBackground(false);

    // The text view is read-only and never takes the focus, so it can never be edited.
    m_legalView = new UITextView;
    m_legalView->setReadOnly(true);
    m_legalView->setFocusPolicy(Qt::NoFocus);
    m_legalView->setFrameShape(QFrame::NoFrame);
    m_legalView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_legalView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_legalView->setFont(twapp_font(QStringLiteral("SourceCodePro-Light"), legalFontSize));
    QPalette palette = m_legalView->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    m_legalView->setPalette(palette);
    m_legalView->setText(m_legalText);

    // The scroll view scrolls the text view, which is as tall as its text at the width left
    // beside the scroller.
    const qreal scrollerWidth = m_legalScrollView->verticalScrollBar()->sizeHint().width();
    QTextDocument *document = m_legalView->document();
    document->setTextWidth(area.width());
    if (document->size().height() > area.height())
        document->setTextWidth(area.width() - scrollerWidth);
    const int textHeight = static_cast<int>(std::ceil(document->size().height()));
    m_legalView->resize(static_cast<int>(document->textWidth()),
        std::max(textHeight, static_cast<int>(area.height())));
    m_legalScrollView->setWidget(m_legalView);
    screen()->addSubview(m_legalScrollView);
}

void TWRCDUAPPM::hideLegalViews()
{
    if (!m_legalScrollView)
        return;
    m_legalScrollView->hide();
    m_legalView->hide();
}

// The scratchpad.

qint64 TWRCDUAPPM::scratchpadRow() const
{
    return numberOfScreenRows() - 1;
}

std::optional<QString> TWRCDUAPPM::scratchpadText() const
{
    if (m_busProblemShown)
        return std::nullopt;
    return screen()->textAtRow(static_cast<uint8_t>(scratchpadRow()));
}

void TWRCDUAPPM::fmcButtonPressed(const QVariant &mid)
{
    const std::optional<uint32_t> number = keyMidOf(mid);
    if (!number)
        return;
    const auto key = static_cast<uint8_t>(*number & 0xFF);
    if (key == keyDelete)
        deleteCharacter();
    else if (key == keyClear)
        clearScratchpad();
    else if (const char character = typedCharacter(key))
        typeCharacter(character);
}

void TWRCDUAPPM::typeCharacter(char character)
{
    removeBusProblemLine();
    if (m_cursorPosition < 0 || m_cursorPosition >= screen()->numberOfCols())
        return;
    screen()->setCharacter(
        character, static_cast<uint8_t>(scratchpadRow()), static_cast<uint8_t>(m_cursorPosition));
    ++m_cursorPosition;
}

void TWRCDUAPPM::deleteCharacter()
{
    // The problem line is no typing to delete.
    if (m_busProblemShown)
        return;
    if (m_cursorPosition > 0)
        --m_cursorPosition;
    if (m_cursorPosition < screen()->numberOfCols())
        screen()->setCharacter(
            ' ', static_cast<uint8_t>(scratchpadRow()), static_cast<uint8_t>(m_cursorPosition));
    showBusProblemIfEmpty();
}

void TWRCDUAPPM::clearScratchpad()
{
    removeBusProblemLine();
    screen()->clearLine(scratchpadRow());
    m_cursorPosition = 0;
    showBusProblemIfEmpty();
}

// Bus problems.

void TWRCDUAPPM::setBusProblem(const QString &text)
{
    if (text == m_busProblem)
        return;
    // Whoever found the problem has logged it; this only says what the screen shows.
    if (!text.isEmpty())
        qCDebug(rcduMenu) << "bus problem shown:" << text;
    removeBusProblemLine();
    m_busProblem = text;
    showBusProblemIfEmpty();
}

void TWRCDUAPPM::showBusProblemIfEmpty()
{
    if (m_busProblem.isEmpty() || m_busProblemShown || m_cursorPosition != 0)
        return;
    const qint64 row = scratchpadRow();
    screen()->clearLine(row);
    screen()->setLeftLine(row, m_busProblem.toLatin1().constData());
    screen()->setLineColour(row, TWAPPColour::orangeColour());
    m_busProblemShown = true;
}

void TWRCDUAPPM::removeBusProblemLine()
{
    if (!m_busProblemShown)
        return;
    const qint64 row = scratchpadRow();
    screen()->clearLine(row);
    screen()->setLineColour(row, QColor(Qt::white));
    m_busProblemShown = false;
}
