#include "controller/TWRCDUMainViewController.h"

#include "controller/Logging.h"
#include "controller/TWRCDUPanelForType.h"
#include "controller/TWRCDUStreamRecorder.h"
#include "menu/TWRCDUAPPM.h"
#include "menu/TWRCDUCallEntry.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUKeyCodes.h"
#include "panel/TWRCDUPanelClasses.h"
#include "ui/UIView.h"

#include <QHostAddress>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

constexpr QRectF rootFrame(0.0, 0.0, 576.0, 768.0);

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

QString addressText(const sockaddr_in &address)
{
    return QString::fromStdString(
        TWRCDUCallEntry::targetText(address.sin_addr.s_addr, ntohs(address.sin_port)));
}

quint64 targetKey(const sockaddr_in &address)
{
    return quint64(address.sin_addr.s_addr) << 16 | address.sin_port;
}

uint32_t kindOf(const twmp_net_tgt_list_s &target)
{
    return target.type >> 24;
}

bool samePeer(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

} // namespace

TWRCDUMainViewController::TWRCDUMainViewController(
    const TWRCDUEndpoints &endpoints, QObject *parent)
    : UIViewController(parent)
    , m_htmlPoll(endpoints.htmlPagePort)
{
    m_loopTimer.setInterval(100);
    connect(&m_loopTimer, &QTimer::timeout, this, &TWRCDUMainViewController::showTime);
    m_loopTimer.start();
    m_taskTimer.setInterval(15000);
    connect(&m_taskTimer, &QTimer::timeout, this, &TWRCDUMainViewController::taskTime);
    m_taskTimer.start();
    m_keyRefetch.setSingleShot(true);
    m_keyRefetch.setInterval(keyRefetchMs);
    connect(&m_keyRefetch, &QTimer::timeout, this, &TWRCDUMainViewController::requestPageSoon);
    // Queued: the next fetch starts outside the callbacks of the one that ended.
    connect(&m_htmlPoll, &TWRCDUHTMLPoll::fetchEnded, this,
        &TWRCDUMainViewController::pageFetchEnded, Qt::QueuedConnection);
    m_monotonic.start();

    twmp_net_set_failure_handler(&TWRCDUMainViewController::busFailed, this);
    twmp_net_open(endpoints.busAddress, endpoints.busPort, TWMP_NODE_RCDU);
    twmp_net_set_mid_handler(&TWRCDUMainViewController::routeToPanel, this);
    twmp_net_route_mids(true);
    m_busReader.follow();
    m_lastTarget = TWRCDUMenuSettings::lastTarget();
}

TWRCDUMainViewController::~TWRCDUMainViewController()
{
    // The socket and the peer table belong to the process and stay; only the hand-off ends.
    twmp_net_route_mids(false);
    twmp_net_set_mid_handler(nullptr, nullptr);
    twmp_net_set_failure_handler(nullptr, nullptr);
    twmp_net_set_datagram_handler(nullptr, nullptr);
    forgetTarget();
    freeReplacedPanels();
    delete m_fmc;
}

void TWRCDUMainViewController::recordStream(const QString &path)
{
    m_recorder = std::make_unique<TWRCDUStreamRecorder>(path);
    twmp_net_set_datagram_handler(&TWRCDUMainViewController::recordDatagram, this);
}

void TWRCDUMainViewController::recordDatagram(
    const uint8_t *datagram, uint32_t size, const sockaddr_in *from, void *context)
{
    auto *controller = static_cast<TWRCDUMainViewController *>(context);
    if (controller->m_recorder && controller->isActiveTarget(from))
        controller->m_recorder->record(datagram, size);
}

void TWRCDUMainViewController::routeToPanel(
    uint32_t mid, const uint8_t *payload, const sockaddr_in *from, void *context)
{
    auto *controller = static_cast<TWRCDUMainViewController *>(context);
    controller->noteMessage(mid, from);
    if (TWRCDU *panel = controller->fmc()) {
        panel->processMID(mid, payload, from);
        // The panel's call has returned: what it replaced can go.
        controller->freeReplacedPanels();
    }
}

void TWRCDUMainViewController::noteMessage(uint32_t mid, const sockaddr_in *from)
{
    if (!isActiveTarget(from))
        return;
    if (twmp_mid_is_fmc(mid))
        m_linkStats.noteMessage(m_monotonic.elapsed());
    const int64_t now = twmp_now();
    if (mid != TWMP_MID_ANNOUNCE) {
        if (!twmp_mid_is_bus_control(mid))
            m_lastStreamed = now;
        return;
    }
    // Subscribing again is harmless to a simulator that still streams; one that restarted
    // would otherwise wait for the 15-second renewal.
    if (now - m_lastStreamed < resubscribeAfter)
        return;
    m_lastStreamed = now;
    qCInfo(rcduController) << "subscribing again to" << addressText(m_activeAddress)
                           << "whose stream has stopped";
    twmp_net_subscribe(TWRCDUCallEntry::addressText(m_activeAddress.sin_addr.s_addr).c_str(),
        ntohs(m_activeAddress.sin_port));
}

void TWRCDUMainViewController::loadView()
{
    auto *root = new UIView(rootFrame);
    root->setBackgroundColor(TWAPPColour::backgroundColour());
    setView(root);
    showPanel(TWRCDU::create<TWRCDUAPPM>(root->bounds()));
}

void TWRCDUMainViewController::showPanel(TWRCDU *panel)
{
    if (m_fmc) {
        m_fmc->hide();
        // The old panel may be inside one of its own calls (a key action, a message): it goes
        // when that call has returned, not at the end of a drain that may hold many more.
        m_replacedPanels.append(m_fmc);
    }
    m_panelSwitchDue = false;
    if (!std::exchange(m_panelMadeInPass, true))
        QMetaObject::invokeMethod(
            this, &TWRCDUMainViewController::endPanelPass, Qt::QueuedConnection);
    m_fmc = panel;
    panel->setDelegate(this);
    panel->setBusProblem(m_busProblem);
    panel->setLinkLost(m_linkLost);
    view()->addSubview(panel);
    panel->show();
}

void TWRCDUMainViewController::showTime()
{
    followTarget();
    followLastTarget();
    pollHTMLPage();
    if (m_fmc)
        m_fmc->showTime(this);
    twmp_net_tick();
    m_busReader.follow();
    logTargetChanges();
    watchLink();
    if (m_fmc)
        m_fmc->setLinkLines(linkLines());
    if (!m_busProblem.isEmpty() && twmp_net_is_open()) {
        qCInfo(rcduController, "the bus socket is open again");
        setBusProblem({});
    }
}

void TWRCDUMainViewController::endPanelPass()
{
    m_panelMadeInPass = false;
    if (std::exchange(m_panelSwitchDue, false))
        switchPanelToFmcType();
    // Called from the event loop: no panel call is running.
    freeReplacedPanels();
}

void TWRCDUMainViewController::freeReplacedPanels()
{
    for (const QPointer<TWRCDU> &panel : std::exchange(m_replacedPanels, {}))
        delete panel.data();
}

void TWRCDUMainViewController::busFailed(
    twmp_net_failure what, int errorNumber, uint32_t port, void *context)
{
    auto *controller = static_cast<TWRCDUMainViewController *>(context);
    const char *reason = std::strerror(errorNumber);
    switch (what) {
    case twmp_net_failure::bind: {
        // The bus retries every second; say it once until the port comes free.
        const QString problem = errorNumber == EADDRINUSE
            ? QStringLiteral("UDP PORT %1 IN USE").arg(port)
            : QStringLiteral("UDP PORT %1 UNAVAILABLE").arg(port);
        if (problem != controller->m_busProblem)
            qCWarning(rcduController, "cannot listen on UDP port %u: %s", port, reason);
        controller->setBusProblem(problem);
        break;
    }
    case twmp_net_failure::socket:
        qCWarning(rcduController, "cannot create the bus socket: %s", reason);
        break;
    case twmp_net_failure::join:
        qCWarning(rcduController, "cannot join the bus multicast group: %s", reason);
        break;
    case twmp_net_failure::send:
        qCWarning(rcduController, "cannot send to UDP port %u: %s", port, reason);
        break;
    case twmp_net_failure::receive:
        qCWarning(rcduController, "cannot read the bus socket: %s", reason);
        break;
    case twmp_net_failure::receive_buffer:
        qCWarning(rcduController,
            "the bus receive buffer is %d bytes, not the %d asked for: a burst may be lost%s%s",
            twmp_net_receive_buffer_size(), TWMP_RECEIVE_BUFFER_SIZE, errorNumber ? ": " : "",
            errorNumber ? reason : "");
        break;
    case twmp_net_failure::target_table_full:
        qCWarning(rcduController,
            "the target list is full (%u targets): new simulators are ignored until some fall "
            "silent (first dropped: UDP port %u)",
            TWMP_TARGET_LIMIT, port);
        break;
    }
}

void TWRCDUMainViewController::setBusProblem(const QString &problem)
{
    m_busProblem = problem;
    if (m_fmc)
        m_fmc->setBusProblem(problem);
}

void TWRCDUMainViewController::followTarget()
{
    if (m_activeAddress.sin_addr.s_addr == 0 || m_activeAddress.sin_port == 0) {
        if (m_activeTarget)
            setAppMenuFMC();
        forgetTarget();
        return;
    }
    twmp_net_tgt_list_s *target = twmp_tgt_find_sa(&m_activeAddress);
    if (!target) {
        if (m_activeTarget)
            setAppMenuFMC();
        forgetTarget();
    } else if (target != m_activeTarget) {
        m_activeTarget = target;
        m_linkStats.reset();
        qCInfo(rcduController, "target %s selected", qPrintable(addressText(target->addr)));
        m_lastStreamed = twmp_now();
        if (m_fmc) {
            m_fmc->clearDisplay();
            m_fmc->setSideButtonTargets();
        }
        sendStreamingRequest();
    }
}

bool TWRCDUMainViewController::isLastTarget(const twmp_net_tgt_list_s &target) const
{
    return m_lastTarget && kindOf(target) == m_lastTarget->kind
        && target.addr.sin_addr.s_addr == m_lastTarget->address;
}

bool TWRCDUMainViewController::isSibling(const twmp_net_tgt_list_s &target) const
{
    return std::any_of(m_siblings.begin(), m_siblings.end(),
        [&](const sockaddr_in &sibling) { return samePeer(sibling, target.addr); });
}

void TWRCDUMainViewController::followLastTarget()
{
    // A target chosen but not yet found is the tick's to settle.
    if (!m_lastTarget || (!m_activeTarget && m_activeAddress.sin_port != 0))
        return;
    const int64_t now = twmp_now();
    const auto alive
        = [&](const twmp_net_tgt_list_s &target) { return now - target.heard <= linkSilenceLimit; };
    if (m_activeTarget && alive(*m_activeTarget)) {
        m_siblings.clear();
        for (const twmp_net_tgt_list_s *target = twmp_tgt_first(); target; target = target->next)
            if (target != m_activeTarget && isLastTarget(*target))
                m_siblings.push_back(target->addr);
        return;
    }
    const twmp_net_tgt_list_s *found = nullptr;
    for (const twmp_net_tgt_list_s *target = twmp_tgt_first(); target && !found;
         target = target->next)
        if (target != m_activeTarget && isLastTarget(*target) && alive(*target)
            && !isSibling(*target))
            found = target;
    if (!found || !TWRCDUMenuSettings::autoSelect())
        return;
    qCInfo(rcduController) << "choosing the last target again:" << addressText(found->addr);
    // Made active at once: subscribed to, and the silent one unsubscribed.
    m_activeAddress = found->addr;
    followTarget();
}

void TWRCDUMainViewController::pollHTMLPage()
{
    // The first tick looks, then every fifth: twice a second. A fetch still in flight makes the
    // poll skip its turn, so a slow host gets fewer requests, not more.
    if (--m_htmlPollCountdown > 0)
        return;
    m_htmlPollCountdown = 5;
    fetchPage();
}

bool TWRCDUMainViewController::fetchPage()
{
    // Looked up again: the bus may have dropped the entry since the last tick.
    const twmp_net_tgt_list_s *target
        = m_activeTarget ? twmp_tgt_find_sa(&m_activeAddress) : nullptr;
    if (!m_fmc || !m_fmc->usesHTTPGet() || !target)
        return false;
    return m_htmlPoll.requestHTTPData(m_fmc, QHostAddress(ntohl(target->addr.sin_addr.s_addr)));
}

void TWRCDUMainViewController::requestPageSoon()
{
    // One fetch in flight at most: a key's fetch waits for the running one to end.
    m_pageWanted = m_htmlPoll.isFetching();
    if (!m_pageWanted)
        fetchPage();
}

void TWRCDUMainViewController::pageFetchEnded(bool fetched)
{
    if (fetched) {
        m_lastPageTime = twmp_now();
        m_linkStats.noteMessage(m_monotonic.elapsed());
    }
    if (m_pageWanted)
        requestPageSoon();
}

void TWRCDUMainViewController::watchLink()
{
    const twmp_net_tgt_list_s *target
        = m_activeTarget ? twmp_tgt_find_sa(&m_activeAddress) : nullptr;
    bool lost = false;
    if (target) {
        const std::int64_t now = twmp_now();
        lost = now - target->heard > linkSilenceLimit;
        if (m_fmc && m_fmc->usesHTTPGet()) {
            // A page panel that has just come up gets its full time for the first page.
            if (m_pagePanel != m_fmc) {
                m_pagePanel = m_fmc;
                m_lastPageTime = now;
            }
            lost = lost || now - m_lastPageTime > linkSilenceLimit;
        }
        if (lost != m_linkLost)
            qCInfo(rcduController, "link to %s %s", qPrintable(addressText(target->addr)),
                lost ? "lost" : "regained");
    }
    m_linkLost = lost;
    if (m_fmc)
        m_fmc->setLinkLost(lost);
}

QStringList TWRCDUMainViewController::linkLines()
{
    const twmp_net_tgt_list_s *target
        = m_activeTarget ? twmp_tgt_find_sa(&m_activeAddress) : nullptr;
    if (!target)
        return {};
    const qint64 now = m_monotonic.elapsed();
    const qint64 age = m_linkStats.ageMs(now);
    const QString ageText
        = age < 0 ? QStringLiteral("-") : QString::number(double(age) / 1000.0, 'f', 1);
    return {addressText(target->addr),
        QStringLiteral("%1/S  AGE %2S").arg(m_linkStats.frameRate(now), 0, 'f', 1).arg(ageText)};
}

void TWRCDUMainViewController::logTargetChanges()
{
    if (!rcduController().isInfoEnabled())
        return;
    QHash<quint64, QString> present;
    for (const twmp_net_tgt_list_s *target = twmp_tgt_first(); target; target = target->next) {
        const quint64 key = targetKey(target->addr);
        const QString name = addressText(target->addr);
        if (!m_knownTargets.contains(key))
            qCInfo(rcduController, "target %s found, node word 0x%08x", qPrintable(name),
                target->type);
        present.insert(key, name);
    }
    for (auto known = m_knownTargets.cbegin(); known != m_knownTargets.cend(); ++known)
        if (!present.contains(known.key()))
            qCInfo(rcduController, "target %s gone", qPrintable(known.value()));
    m_knownTargets = present;
}

void TWRCDUMainViewController::forgetTarget()
{
    m_activeAddress = {};
    m_activeTarget = nullptr;
}

void TWRCDUMainViewController::taskTime()
{
    twmp_net_join();
    sendStreamingRequest();
    m_busReader.follow();
}

void TWRCDUMainViewController::sendStreamingRequest()
{
    twmp_net_renew_subscriptions(m_activeTarget);
    const std::uint32_t others = twmp_tgt_count() - (m_activeTarget ? 1u : 0u);
    if (m_activeTarget)
        qCInfo(rcduController).noquote() << "subscribe" << addressText(m_activeTarget->addr);
    qCInfo(rcduController, "unsubscribe %u other targets", unsigned(others));
}

void TWRCDUMainViewController::selectTarget(const QVariant &target)
{
    const QString text = target.toString();
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2 || !isPlainAscii(text))
        return;
    // The port as the C library reads a number: leading digits, the rest ignored.
    const int port = std::atoi(parts[1].toLatin1().constData());
    if (port < 1 || port > 65535)
        return;
    const twmp_net_tgt_list_s *known = twmp_tgt_find(parts[0].toLatin1().constData(), port);
    if (!known)
        return;
    m_activeAddress = known->addr;
    m_lastTarget = TWRCDUMenuSettings::LastTarget {kindOf(*known), known->addr.sin_addr.s_addr};
    TWRCDUMenuSettings::storeLastTarget(*m_lastTarget);
    m_siblings.clear();
}

void TWRCDUMainViewController::fmcButtonPressed(const QVariant &mid)
{
    const std::optional<uint32_t> keyMid = TWRCDU::keyMidOf(mid);
    // The entry is looked up again: the bus may have aged it out since the last tick.
    twmp_net_tgt_list_s *target = m_activeTarget ? twmp_tgt_find_sa(&m_activeAddress) : nullptr;
    if (!target || !keyMid)
        return;
    twmp_net_pkt_s *packet = twmp_pkt_new();
    if (!packet)
        return;
    twmp_pkt_add(packet, TWRCDUKeyCode::mid(TWRCDUKeyCode::codeOf(*keyMid)), nullptr);
    twmp_net_send(packet, packet->len, target);
    twmp_pkt_free(packet);
    m_busReader.follow();
    // The page a key changes is fetched at once, not at the next poll, and once more a little
    // later for a simulator that had not yet acted on the key when the first fetch arrived.
    if (m_fmc && m_fmc->usesHTTPGet()) {
        requestPageSoon();
        m_keyRefetch.start();
    }
}

bool TWRCDUMainViewController::isActiveTarget(const sockaddr_in *address) const
{
    // The address kept, not the entry's: the entry may be gone until the next tick notices.
    return m_activeTarget && address && address->sin_family == AF_INET
        && address->sin_port == m_activeAddress.sin_port
        && address->sin_addr.s_addr == m_activeAddress.sin_addr.s_addr;
}

void TWRCDUMainViewController::setAppMenuFMC()
{
    qCInfo(rcduController, "panel: the menu FMC");
    forgetTarget();
    TWRCDU *menu = TWRCDU::create<TWRCDUAPPM>(view()->bounds());
    showPanel(menu);
    menu->setFmcType(0);
}

void TWRCDUMainViewController::resetFMC(QObject *)
{
    // The user wants the list: the last target is no longer followed in this run.
    m_lastTarget.reset();
    m_htmlPoll.cancel();
    setAppMenuFMC();
}

void TWRCDUMainViewController::fmcTypeHasChanged()
{
    if (!m_fmc)
        return;
    // A single change acts at once, so the page that follows it in the same datagram lands on
    // the new panel. Further changes before the event loop comes round again only note that
    // the panel must follow the last type: however many types a burst of datagrams holds, an
    // event-loop pass (and so a drain) builds one panel.
    if (m_panelMadeInPass) {
        m_panelSwitchDue = true;
        return;
    }
    switchPanelToFmcType();
}

void TWRCDUMainViewController::switchPanelToFmcType()
{
    if (!m_fmc)
        return;
    m_htmlPoll.cancel();
    const uint32_t fmcType = m_fmc->fmcType();
    if (fmcType == 0) {
        // The simulator has no FMC to show: following it again would only bounce back here.
        m_lastTarget.reset();
        setAppMenuFMC();
        return;
    }
    const TWRCDUPanelClass &panelClass = twrcdu_panel_class_for_type(fmcType);
    // Only the very class counts: an IX733 is an X737 but must replace it.
    if (qstrcmp(m_fmc->metaObject()->className(), panelClass.name) == 0)
        return;
    qCInfo(rcduController, "panel: %s for FMC type 0x%08x", panelClass.name, fmcType);
    TWRCDU *panel = panelClass.create(view()->bounds(), nullptr);
    showPanel(panel);
    panel->setFmcType(fmcType);
    panel->setSideButtonTargets();
}

void TWRCDUMainViewController::skyPluginVersionCheck(uint32_t)
{
    m_pluginVersionChecked = true;
}
