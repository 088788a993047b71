#pragma once

#include "bus/twmp_net.h"
#include "controller/TWRCDUHTMLPoll.h"
#include "panel/TWRCDU.h"
#include "ui/UIViewController.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <cstdint>

#include <netinet/in.h>

// Where the bus listens and where simulators serve their HTML page. The application takes the
// defaults; tests bind free ports on loopback.
struct TWRCDUEndpoints {
    const char *busAddress = "0.0.0.0";
    uint32_t busPort = TWMP_PORT;
    quint16 htmlPagePort = TWRCDUHTMLPoll::pagePort;
};

// The window's root controller: owns the panel on screen, runs the bus from its two timers,
// follows the target the user chose, subscribes to it, puts up the panel for the FMC type the
// simulator reports and returns to the menu FMC when the target goes away. It is the delegate
// of every panel it makes.
class TWRCDUMainViewController : public UIViewController {
    Q_OBJECT

public:
    explicit TWRCDUMainViewController(
        const TWRCDUEndpoints &endpoints = {}, QObject *parent = nullptr);
    ~TWRCDUMainViewController() override;

    TWRCDU *fmc() const { return m_fmc; }

    // The 0.1 s tick: target following, the HTML page poll, the panel's own tick, the bus.
    void showTime();
    // The 15 s tick: the multicast membership and the subscriptions.
    void taskTime();
    // Subscribes to the active target and unsubscribes from every other one.
    void sendStreamingRequest();
    // Puts the menu FMC on screen and forgets the target.
    void setAppMenuFMC();

    // Operations of the panels' delegate.
    // "address:port"; an unknown target or a malformed text changes nothing.
    Q_INVOKABLE void selectTarget(const QVariant &target);
    // Sends a key MID to the active target.
    Q_INVOKABLE void fmcButtonPressed(const QVariant &mid);
    Q_INVOKABLE void resetFMC(QObject *sender);
    Q_INVOKABLE void fmcTypeHasChanged();
    Q_INVOKABLE void skyPluginVersionCheck(uint32_t version);
    Q_INVOKABLE bool isActiveTarget(const sockaddr_in *address) const;

    bool hasActiveTarget() const { return m_activeTarget != nullptr; }
    const TWRCDUHTMLPoll &htmlPoll() const { return m_htmlPoll; }
    // What keeps the bus from working, as the menu FMC shows it; empty when it works.
    QString busProblem() const { return m_busProblem; }
    bool pluginVersionChecked() const { return m_pluginVersionChecked; }

protected:
    void loadView() override;

private:
    // Puts up the panel for the FMC type that the panel on screen holds.
    void switchPanelToFmcType();
    // Runs once on the event-loop pass after one that built a panel (see fmcTypeHasChanged).
    void endPanelPass();
    void freeReplacedPanels();
    static void routeToPanel(
        uint32_t mid, const uint8_t *payload, const sockaddr_in *from, void *context);
    void followTarget();
    void pollHTMLPage();
    void forgetTarget();
    void showPanel(TWRCDU *panel);
    static void busFailed(twmp_net_failure what, int errorNumber, uint32_t port, void *context);
    void setBusProblem(const QString &problem);

    QTimer m_loopTimer;
    QTimer m_taskTimer;
    sockaddr_in m_activeAddress {};
    twmp_net_tgt_list_s *m_activeTarget = nullptr;
    QPointer<TWRCDU> m_fmc;
    // Replaced panels, freed as soon as no call of their own can be running.
    QList<QPointer<TWRCDU>> m_replacedPanels;
    // A panel was built in this event-loop pass; endPanelPass is queued.
    bool m_panelMadeInPass = false;
    // The FMC type changed again after this pass's panel was built: acted on at its end.
    bool m_panelSwitchDue = false;
    TWRCDUHTMLPoll m_htmlPoll;
    // Ticks until the next look at whether the panel wants its HTML page.
    int m_htmlPollCountdown = 1;
    bool m_pluginVersionChecked = false;
    QString m_busProblem;
};
