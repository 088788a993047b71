#pragma once

#include "bus/twmp_net.h"
#include "controller/TWRCDUBusReader.h"
#include "controller/TWRCDUHTMLPoll.h"
#include "controller/TWRCDULinkStats.h"
#include "menu/TWRCDUMenuSettings.h"
#include "panel/TWRCDU.h"
#include "ui/UIViewController.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <netinet/in.h>

// Where the bus listens and where simulators serve their HTML page. The application takes the
// defaults; tests bind free ports on loopback.
struct TWRCDUEndpoints {
    const char *busAddress = "0.0.0.0";
    uint32_t busPort = TWMP_PORT;
    quint16 htmlPagePort = TWRCDUHTMLPoll::pagePort;
};

class TWRCDUStreamRecorder;

// The window's root controller: owns the panel on screen, runs the bus from its two timers,
// follows the target the user chose, subscribes to it, puts up the panel for the FMC type the
// simulator reports and returns to the menu FMC when the target goes away. It is the delegate
// of every panel it makes.
//
// It also follows the target the user chose last (its kind and host, remembered across runs):
// when that simulator announces at start, after the menu came back because it fell silent, or
// after it restarted on another port, it is chosen again by itself, unless the user turned
// that off or left it with RST.
class TWRCDUMainViewController : public UIViewController {
    Q_OBJECT

public:
    // Without an announce from the active target for longer than this (it announces once a
    // second), or for the HTML aircraft without a fetched page, the panel marks "NO LINK"; a
    // target silent this long counts as gone when the last target is followed.
    static constexpr std::int64_t linkSilenceLimit = 3;
    // After a key on the HTML aircraft the page is fetched at once and again this much later,
    // when the simulator has surely acted on the key.
    static constexpr int keyRefetchMs = 100;

    explicit TWRCDUMainViewController(
        const TWRCDUEndpoints &endpoints = {}, QObject *parent = nullptr);
    ~TWRCDUMainViewController() override;

    // The active target is asked for its stream again when it announces after sending nothing
    // else for this long: it restarted on the same port and forgot the subscription.
    static constexpr int64_t resubscribeAfter = 2;

    // From now on every datagram from the active target goes to the recording file.
    void recordStream(const QString &path);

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
    bool linkLost() const { return m_linkLost; }
    bool readsOnReadiness() const { return m_busReader.isWatching(); }
    // The active target's address:port, then its frames per second and the age of its last
    // frame; nothing without an active target.
    QStringList linkLines();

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
    // Chooses the last target again when it announces while nothing else is chosen.
    void followLastTarget();
    bool isLastTarget(const twmp_net_tgt_list_s &target) const;
    bool isSibling(const twmp_net_tgt_list_s &target) const;
    void noteMessage(uint32_t mid, const sockaddr_in *from);
    static void recordDatagram(
        const uint8_t *datagram, uint32_t size, const sockaddr_in *from, void *context);
    void pollHTMLPage();
    // Starts a page fetch when the panel uses HTTP and none is in flight.
    bool fetchPage();
    // A page fetch now, or as soon as the one in flight ends.
    void requestPageSoon();
    void pageFetchEnded(bool fetched);
    void watchLink();
    void logTargetChanges();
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
    TWRCDUBusReader m_busReader;
    QTimer m_keyRefetch;
    // A key wanted a page while a fetch was in flight.
    bool m_pageWanted = false;
    // Bus clock seconds of the last fetched page, and the HTML panel it was counted for.
    std::int64_t m_lastPageTime = 0;
    QPointer<TWRCDU> m_pagePanel;
    bool m_linkLost = false;
    QElapsedTimer m_monotonic;
    TWRCDULinkStats m_linkStats;
    // Targets already logged as found, as address and port.
    QHash<quint64, QString> m_knownTargets;
    // The target to follow by itself; none once the user left it.
    std::optional<TWRCDUMenuSettings::LastTarget> m_lastTarget;
    // Other simulators of the same kind on the same host, seen while the active target was
    // alive: when it falls silent, only one that was not there before is its restart.
    std::vector<sockaddr_in> m_siblings;
    // Bus clock second of the last stream message (or subscription) of the active target.
    int64_t m_lastStreamed = 0;
    std::unique_ptr<TWRCDUStreamRecorder> m_recorder;
};
