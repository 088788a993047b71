#pragma once

#include "panel/TWRCDU.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

class QTimer;
class TWRCDUBrowserPage;
class TWRCDUButton;
class TWSKYMETAR;
class UIScrollView;
class UITextView;
struct twmp_net_tgt_list_s;

// The built-in menu FMC, on screen while no simulator is connected: a one-second lamp test,
// then the waiting page or the list of simulators found on the bus, a menu, a page that calls
// a simulator by address and port, an identification page and the legal text. Nothing it does
// reaches the bus as a key press: the keypad types into the scratchpad (the last row) and the
// keys call the pages' own actions. A chosen target goes to the delegate's
// selectTarget(const QVariant &) as "address:port" text.
//
// Made with TWRCDU::create<TWRCDUAPPM>(frame); the delegate calls showTime every 0.1 s.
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
    enum CallState : uint32_t {
        CallIdle = 0,
        Calling = 1,
        CallEstablished = 2,
    };

    static constexpr uint32_t defaultCallPort = 59000;
    static constexpr int targetsPerPage = 6;
    // A called target counts as answering while it was heard this recently, in seconds.
    static constexpr int64_t callSilenceLimit = 16;

    TWRCDUAPPM(Passkey, const QRectF &frame, QWidget *parent);

    qint64 fmcState() const { return m_fmcState; }
    // Draws the page of a new state; the state already shown is left alone.
    void setFmcState(qint64 state);

    qint64 listDisplayPage() const { return m_listDisplayPage; }
    qint64 cursorPosition() const { return m_cursorPosition; }
    uint32_t udpCallPort() const { return m_callPort; }
    // Network order; 0 when no address is set.
    uint32_t udpCallAddr() const { return m_callAddress; }
    uint32_t udpCallConnecting() const { return m_callState; }
    QString metarIcao() const { return m_metarIcao; }
    // The last report received, kept while the page is away; none when there is none.
    const std::optional<QByteArray> &metarText() const { return m_metarText; }
    // The download in progress; none when there is none.
    TWSKYMETAR *metar() const { return m_metar; }

    TWRCDUButton *identButton() const { return m_identButton; }
    TWRCDUButton *menuButton() const { return m_menuButton; }
    TWRCDUButton *prevButton() const { return m_prevButton; }
    TWRCDUButton *legalButton() const { return m_legalButton; }
    TWRCDUButton *listButton() const { return m_listButton; }
    TWRCDUButton *nextButton() const { return m_nextButton; }
    TWRCDUButton *callButton() const { return m_callButton; }
    TWRCDUButton *metarButton() const { return m_metarButton; }

    // Created the first time the legal page is shown.
    UIScrollView *legalScrollView() const { return m_legalScrollView; }
    UITextView *legalView() const { return m_legalView; }
    QString legalText() const { return m_legalText; }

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
    QString busProblem() const { return m_busProblem; }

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

    void addMenuKeys();
    void loadSettings();
    // The four message lights and the EXEC light of the lamp test.
    void setLamps(bool on);
    // Clears the screen and the side keys, empties the scratchpad and draws the page.
    void redraw(Page page);
    void showInitialising();
    void createLegalViews();
    void hideLegalViews();
    void advanceCall();
    void wireTargetKey(qint64 index, const twmp_net_tgt_list_s &target);
    QString callTargetText() const;
    bool hasCallTarget() const;
    void releaseMETAR();

    qint64 scratchpadRow() const;
    // The scratchpad's text; none while it shows the bus problem.
    std::optional<QString> scratchpadText() const;
    void typeCharacter(char character);
    void deleteCharacter();
    void clearScratchpad();
    void showBusProblemIfEmpty();
    void removeBusProblemLine();

    qint64 m_listDisplayPage = 0;
    qint64 m_cursorPosition = 0;
    uint32_t m_callPort = defaultCallPort;
    uint32_t m_callAddress = 0;
    QString m_callErrorMessage;
    uint32_t m_callState = CallIdle;
    QString m_metarIcao;
    QString m_metarErrorMessage;
    std::optional<QByteArray> m_metarText;
    qint64 m_fmcState = Blank;
    QString m_busProblem;
    bool m_busProblemShown = false;

    TWRCDUButton *m_prevButton = nullptr;
    TWRCDUButton *m_nextButton = nullptr;
    TWRCDUButton *m_identButton = nullptr;
    TWRCDUButton *m_listButton = nullptr;
    TWRCDUButton *m_menuButton = nullptr;
    TWRCDUButton *m_callButton = nullptr;
    TWRCDUButton *m_metarButton = nullptr;
    TWRCDUButton *m_legalButton = nullptr;
    QTimer *m_lampTestTimer = nullptr;
    TWSKYMETAR *m_metar = nullptr;
    TWRCDUBrowserPage *m_browserPage = nullptr;

    UITextView *m_legalView = nullptr;
    QString m_legalText;
    UIScrollView *m_legalScrollView = nullptr;
};
