/*
 * Runs the menu FMC's page state machine. build() makes the browser page, loads the call and METAR
 * settings, adds the keys and starts the lamp test. When the test ends, finishInit() moves to the
 * target list or the waiting page. Every page change goes through setFmcState(), which hides the
 * overlaid views and draws through redraw(); redraw() clears the screen and the scratchpad first
 * and puts any bus problem back into the empty scratchpad last. The delegate's tick follows the
 * bus and advances a call. The key actions and the METAR callbacks change their page's part and
 * redraw only while that page is on screen.
 */
#include "menu/TWRCDUAPPM.h"

#include "bus/twmp_net.h"
#include "menu/TWRCDUBrowserPage.h"
#include "menu/TWRCDUMenuFixedPages.h"
#include "menu/TWRCDUMenuKeys.h"
#include "menu/TWRCDUMenuSettings.h"
#include "panel/TWRCDUKeyCodes.h"
#include "panel/TWRCDUScreen.h"

TWRCDUAPPM::TWRCDUAPPM(Passkey passkey, const QRectF &frame, QWidget *parent)
    : TWRCDU(passkey, frame, parent)
{
}

void TWRCDUAPPM::build()
{
    // The browser page must exist before initialiseFMC(), because setFmcState() calls hide() on it
    // for every state.
    TWRCDU::build();
    m_browserPage = new TWRCDUBrowserPage(*this);
    m_call.loadSettings();
    m_metarPage.loadSettings();
    TWRCDUMenuKeys::add(*this);
    initialiseFMC();
}

// Lamp test and page changes.

void TWRCDUAPPM::initialiseFMC()
{
    // A second call during the lamp test neither restarts the test nor queues another
    // finishInit().
    if (m_fmcState == Initialising)
        return;
    TWRCDUMenuLampTest::setLamps(*this, true);
    setFmcState(Initialising);
    // finishInit() runs when the lamp test ends; until then the Initialising page stays up unless
    // a key picks another page.
    m_lampTest.start(*this, [this] { finishInit(); });
}

void TWRCDUAPPM::finishInit()
{
    // A page chosen during the lamp test stays, but the lamps go out all the same.
    if (m_fmcState == Initialising)
        setFmcState(twmp_tgt_count() > 0 ? TargetList : Waiting);
    TWRCDUMenuLampTest::setLamps(*this, false);
}

void TWRCDUAPPM::setFmcState(qint64 state)
{
    // Choosing the page already shown does nothing, so it keeps its scratchpad text and its
    // drawing.
    if (state == m_fmcState)
        return;
    m_fmcState = state;
    // The legal and browser views sit over the screen, so they are hidden on every change. Only
    // the Legal and Browser cases bring theirs back.
    m_legal.hide();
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
        // The page is drawn first, from any kept report, and then a fresh download starts; its
        // callbacks redraw when it ends.
        refreshMETAR();
        break;
    case Legal:
        redraw(&TWRCDUAPPM::showLegal);
        break;
    case Browser:
        // The screen is cleared with no page function, and then the browser page writes its own
        // rows and shows its QR view.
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
    // The order matters: clear, empty the scratchpad, draw the page, then show a bus problem only
    // if the scratchpad is still empty.
    clearDisplay();
    m_scratchpad.pageCleared();
    if (page)
        (this->*page)();
    m_scratchpad.showBusProblemIfEmpty();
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
    // A target appearing on the bus moves the Waiting page to the list on the next tick, with no
    // key press needed.
    if (m_fmcState == Waiting && twmp_tgt_first())
        setFmcState(TargetList);
    if (m_fmcState == TargetList)
        refreshTargetList();
    if (m_fmcState == Browser)
        m_browserPage->refresh();
    // The call advances on every tick whatever the page, so its time limits keep running while
    // another page is up. Only the CALL page is redrawn when advance() reports true.
    if (m_call.advance(delegate()) && m_fmcState == Call)
        redraw(&TWRCDUAPPM::showCall);
}

// Pages without state of their own.

void TWRCDUAPPM::showIdent()
{
    TWRCDUMenuFixedPages::showIdent(*screen());
    m_linkLine.draw(*screen());
}

void TWRCDUAPPM::showInitialising()
{
    TWRCDUMenuFixedPages::showInitialising(*screen());
}

void TWRCDUAPPM::showWait()
{
    TWRCDUMenuFixedPages::showWait(*screen());
}

void TWRCDUAPPM::showMenu()
{
    TWRCDUMenuFixedPages::showMenu(*this, this);
}

void TWRCDUAPPM::toggleAutoSelect(const QVariant &)
{
    TWRCDUMenuSettings::storeAutoSelect(!TWRCDUMenuSettings::autoSelect());
    redraw(&TWRCDUAPPM::showMenu);
}

// The target list.

void TWRCDUAPPM::refreshTargetList()
{
    // A refresh that reports false drops back to the waiting page.
    if (!m_targetList.refresh(*this))
        setFmcState(Waiting);
}

// Paging applies only to the target list and the METAR page; in any other state the key does
// nothing.
void TWRCDUAPPM::previousPage(const QVariant &)
{
    if (m_fmcState == TargetList) {
        m_targetList.previousPage();
        refreshTargetList();
    } else if (m_fmcState == Metar) {
        m_metarPage.previousPage();
        redraw(&TWRCDUAPPM::showMETAR);
    }
}

void TWRCDUAPPM::nextPage(const QVariant &)
{
    if (m_fmcState == TargetList) {
        m_targetList.nextPage();
        refreshTargetList();
    } else if (m_fmcState == Metar) {
        m_metarPage.nextPage();
        redraw(&TWRCDUAPPM::showMETAR);
    }
}

// The CALL page.

void TWRCDUAPPM::showCall()
{
    m_call.show(*this, this);
}

void TWRCDUAPPM::setCallIPAddr(const QVariant &)
{
    // The scratchpad's optional text goes through unchanged, so TWRCDUMenuCall decides what no
    // entry means.
    m_call.enterAddress(m_scratchpad.text());
    redraw(&TWRCDUAPPM::showCall);
}

void TWRCDUAPPM::setCallPort(const QVariant &)
{
    m_call.enterPort(m_scratchpad.text());
    redraw(&TWRCDUAPPM::showCall);
}

void TWRCDUAPPM::setCallConnect(const QVariant &)
{
    if (m_call.connect())
        redraw(&TWRCDUAPPM::showCall);
}

// Any call in progress is cancelled before the new target is set. setFmcState(Call) then draws the
// page, and setCallConnect() redraws it once the call starts.
void TWRCDUAPPM::callTarget(uint32_t address, std::optional<uint32_t> port)
{
    m_call.cancel();
    m_call.setTarget(address, port);
    setFmcState(Call);
    setCallConnect();
}

void TWRCDUAPPM::setCallConnectCancel(const QVariant &)
{
    if (m_call.cancel())
        redraw(&TWRCDUAPPM::showCall);
}

// The METAR page.

void TWRCDUAPPM::showMETAR()
{
    m_metarPage.show(*this, this);
}

void TWRCDUAPPM::setMETARAPT(const QVariant &)
{
    // A bus problem in the scratchpad is no entry of the user's.
    m_metarPage.enterAirport(m_scratchpad.text().value_or(QString()), this);
    redraw(&TWRCDUAPPM::showMETAR);
}

void TWRCDUAPPM::reloadMETAR(const QVariant &)
{
    // The download restarts whatever page is up, but the screen is redrawn only when the METAR
    // page shows it.
    m_metarPage.reload(this);
    if (m_fmcState == Metar)
        redraw(&TWRCDUAPPM::showMETAR);
}

void TWRCDUAPPM::refreshMETAR()
{
    m_metarPage.refresh(this);
}

void TWRCDUAPPM::metarDidFinishLoading()
{
    // A download can end after the user leaves the page, so the result is stored and drawn only if
    // the METAR page is still on screen.
    if (m_metarPage.downloadFinished() && m_fmcState == Metar)
        redraw(&TWRCDUAPPM::showMETAR);
}

void TWRCDUAPPM::metarDidFailWithError()
{
    if (m_metarPage.downloadFailed() && m_fmcState == Metar)
        redraw(&TWRCDUAPPM::showMETAR);
}

// The legal page.

void TWRCDUAPPM::showLegal()
{
    m_legal.show(*screen());
}

// The scratchpad.

void TWRCDUAPPM::fmcButtonPressed(const QVariant &mid)
{
    // A MID that keyMidOf() cannot turn into a number is ignored, and nothing reaches the
    // scratchpad.
    if (const std::optional<uint32_t> number = keyMidOf(mid))
        m_scratchpad.keyPressed(TWRCDUKeyCode::codeOf(*number));
}

void TWRCDUAPPM::setBusProblem(const QString &text)
{
    m_scratchpad.setBusProblem(text);
}

void TWRCDUAPPM::setLinkLines(const QStringList &lines)
{
    // The lines are stored on every call. They are drawn straight onto the IDENT page only when
    // set() reports a change, with no redraw, so the scratchpad is kept.
    if (m_linkLine.set(lines) && m_fmcState == Ident)
        m_linkLine.draw(*screen());
}
