#pragma once

#include "bus/twmp_net.h"
#include "controller/TWRCDUHTMLPoll.h"
#include "menu/TWRCDUMenuSettings.h"
#include "panel/TWRCDU.h"
#include "ui/UIViewController.h"

#include <QPointer>
#include <QString>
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
    uint32_t busPort = 2425;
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
    explicit TWRCDUMainViewController(
        const TWRCDUEndpoints &endpoints = {}, QObject *parent = nullptr);
    ~TWRCDUMainViewController() override;

    // A target not heard for longer than this (bus clock seconds) counts as gone when the last
    // target is followed: simulators announce once a second.
    static constexpr int64_t reconnectSilence = 3;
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

protected:
    void loadView() override;

private:
    void followTarget();
    // Chooses the last target again when it announces while nothing else is chosen.
    void followLastTarget();
    bool isLastTarget(const twmp_net_tgt_list_s &target) const;
    bool isSibling(const twmp_net_tgt_list_s &target) const;
    void noteMessage(uint32_t mid, const sockaddr_in *from);
    static void routeToPanel(
        uint32_t mid, const uint8_t *payload, const sockaddr_in *from, void *context);
    static void recordDatagram(
        const uint8_t *datagram, uint32_t size, const sockaddr_in *from, void *context);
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
    TWRCDUHTMLPoll m_htmlPoll;
    // Ticks until the next look at whether the panel wants its HTML page.
    int m_htmlPollCountdown = 1;
    bool m_pluginVersionChecked = false;
    QString m_busProblem;
    // The target to follow by itself; none once the user left it.
    std::optional<TWRCDUMenuSettings::LastTarget> m_lastTarget;
    // Other simulators of the same kind on the same host, seen while the active target was
    // alive: when it falls silent, only one that was not there before is its restart.
    std::vector<sockaddr_in> m_siblings;
    // Bus clock second of the last stream message (or subscription) of the active target.
    int64_t m_lastStreamed = 0;
    std::unique_ptr<TWRCDUStreamRecorder> m_recorder;
};
