#pragma once

#include "menu/TWRCDUMenuCall.h"
#include "menu/TWRCDUMenuLampTest.h"
#include "menu/TWRCDUMenuLegal.h"
#include "menu/TWRCDUMenuLinkLine.h"
#include "menu/TWRCDUMenuMetar.h"
#include "menu/TWRCDUMenuScratchpad.h"
#include "menu/TWRCDUMenuTargetList.h"
#include "panel/TWRCDU.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

class TWRCDUBrowserPage;
class TWRCDUButton;
class TWSKYMETAR;
class UIScrollView;
class UITextView;

// The built-in menu FMC, on screen while no simulator is connected: a one-second lamp test,
// then the waiting page or the list of simulators found on the bus, a menu, a page that calls
// a simulator by address and port, an identification page and the legal text. Nothing it does
// reaches the bus as a key press: the keypad types into the scratchpad (the last row) and the
// keys call the pages' own actions. A chosen target goes to the delegate's
// selectTarget(const QVariant &) as "address:port" text.
//
// Made with TWRCDU::create<TWRCDUAPPM>(frame); the delegate calls showTime every 0.1 s.
//
// This class holds the page state machine and the entry points that the keys, the tick and the
// METAR download call by name. Each page keeps its state and drawing in a part of its own
// (TWRCDUMenuTargetList, TWRCDUMenuCall, TWRCDUMenuMetar, TWRCDUMenuLegal and
// TWRCDUMenuFixedPages), and so do the scratchpad, the function keys and the lamp test.
class TWRCDUAPPM : public TWRCDU {
    Q_OBJECT

public:
    // The page on screen.
    enum State : qint64 {
        Blank = 0,
        Initialising = 1,
        Ident = 2,
        Waiting = 3,
        TargetList = 4,
        Menu = 5,
        Call = 6,
        Metar = 7,
        Browser = 8,
        Legal = 255,
    };

    // Where a call by hand stands.
    using CallState = TWRCDUMenuCall::State;
    static constexpr CallState CallIdle = TWRCDUMenuCall::Idle;
    static constexpr CallState Calling = TWRCDUMenuCall::Calling;
    static constexpr CallState CallEstablished = TWRCDUMenuCall::Established;

    static constexpr uint32_t defaultCallPort = TWRCDUMenuCall::defaultPort;
    static constexpr int targetsPerPage = TWRCDUMenuTargetList::targetsPerPage;
    static constexpr int64_t callSilenceLimit = TWRCDUMenuCall::silenceLimit;
    static constexpr int64_t callAnswerLimit = TWRCDUMenuCall::answerLimit;

    TWRCDUAPPM(Passkey, const QRectF &frame, QWidget *parent);

    qint64 fmcState() const { return m_fmcState; }
    // Draws the page of a new state; the state already shown is left alone.
    void setFmcState(qint64 state);

    qint64 listDisplayPage() const { return m_targetList.displayPage(); }
    qint64 cursorPosition() const { return m_scratchpad.cursorPosition(); }
    uint32_t udpCallPort() const { return m_call.port(); }
    // Network order; 0 when no address is set.
    uint32_t udpCallAddr() const { return m_call.address(); }
    uint32_t udpCallConnecting() const { return m_call.state(); }
    QString metarIcao() const { return m_metarPage.icao(); }
    // The last report received, kept while the page is away; none when there is none.
    const std::optional<QByteArray> &metarText() const { return m_metarPage.text(); }
    // The download in progress; none when there is none.
    TWSKYMETAR *metar() const { return m_metarPage.download(); }

    // Created the first time the legal page is shown.
    UIScrollView *legalScrollView() const { return m_legal.scrollView(); }
    UITextView *legalView() const { return m_legal.textView(); }
    QString legalText() const { return m_legal.text(); }

    // The lamp test: lights on, and a second later the waiting page or the target list.
    void initialiseFMC();
    void finishInit();

    // The delegate's 0.1-second tick: follows the target list and advances a call.
    void showTime(QObject *sender) override;

    // Types into the scratchpad; the argument is a key's MID as a number.
    Q_INVOKABLE void fmcButtonPressed(const QVariant &mid) override;

    // A problem with the bus (the port is taken, say) shown in the scratchpad while it is
    // empty; the empty text means none.
    void setBusProblem(const QString &text) override;
    QString busProblem() const { return m_scratchpad.busProblem(); }
    // Shown on the IDENT page, and kept up to date while it is on screen.
    void setLinkLines(const QStringList &lines) override;

    // Page actions, called by the keys with their resource, which they do not need.
    Q_INVOKABLE void selectIdent(const QVariant &sender = {});
    Q_INVOKABLE void selectList(const QVariant &sender = {});
    Q_INVOKABLE void selectMenu(const QVariant &sender = {});
    Q_INVOKABLE void selectCall(const QVariant &sender = {});
    Q_INVOKABLE void selectMETAR(const QVariant &sender = {});
    Q_INVOKABLE void selectLegal(const QVariant &sender = {});
    Q_INVOKABLE void selectBrowser(const QVariant &sender = {});
    Q_INVOKABLE void previousPage(const QVariant &sender = {});
    Q_INVOKABLE void nextPage(const QVariant &sender = {});
    Q_INVOKABLE void setCallIPAddr(const QVariant &sender = {});
    Q_INVOKABLE void setCallPort(const QVariant &sender = {});
    Q_INVOKABLE void setCallConnect(const QVariant &sender = {});
    Q_INVOKABLE void setCallConnectCancel(const QVariant &sender = {});
    // Turns choosing the last simulator again by itself on or off.
    Q_INVOKABLE void toggleAutoSelect(const QVariant &sender = {});
    // Calls this simulator at once (address in network order; no port keeps the page's own)
    // and shows the CALL page, as if typed there and connected; nothing is remembered.
    void callTarget(uint32_t address, std::optional<uint32_t> port);
    // Takes the airport from the scratchpad and downloads its report.
    Q_INVOKABLE void setMETARAPT(const QVariant &sender = {});
    // Downloads the report of the airport again.
    Q_INVOKABLE void reloadMETAR(const QVariant &sender = {});

    // Starts a download of the airport's report, dropping the one in progress.
    void refreshMETAR();
    // The download's callbacks.
    Q_INVOKABLE void metarDidFinishLoading();
    Q_INVOKABLE void metarDidFailWithError();

    // Page drawing, onto a cleared screen except refreshTargetList, which redraws the list in
    // place.
    void showIdent();
    void showWait();
    void showMenu();
    void showCall();
    void showMETAR();
    void showLegal();
    void refreshTargetList();

protected:
    void build() override;

private:
    using Page = void (TWRCDUAPPM::*)();

    // Clears the screen and the side keys, empties the scratchpad and draws the page.
    void redraw(Page page);
    void showInitialising();

    TWRCDUMenuLampTest m_lampTest;
    TWRCDUMenuScratchpad m_scratchpad {*this};
    TWRCDUMenuTargetList m_targetList;
    TWRCDUMenuCall m_call;
    TWRCDUMenuMetar m_metarPage;
    TWRCDUMenuLegal m_legal;
    TWRCDUMenuLinkLine m_linkLine;
    // A QObject, as the delegate of its key; the panel owns it.
    TWRCDUBrowserPage *m_browserPage = nullptr;
    qint64 m_fmcState = Blank;
};
