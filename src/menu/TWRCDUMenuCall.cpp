/*
 * Keeps the CALL page's target address and port, remembered in the settings, and drives one call
 * to that target on the bus. connect() moves Idle to Calling and calls the target, or reuses one
 * the bus already knows. advance(), run each tick, watches when the target was last heard, moves
 * to Established and tells the delegate once it answers, and drops back to Idle when it goes
 * silent. show() draws the page from the same state and wires its keys.
 */
#include "menu/TWRCDUMenuCall.h"

#include "bus/twmp_net.h"
#include "core/TWDelegateOperation.h"
#include "menu/Logging.h"
#include "menu/TWRCDUCallEntry.h"
#include "menu/TWRCDUMenuPage.h"
#include "menu/TWRCDUMenuSettings.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUScreen.h"

using TWRCDUMenuPage::errorRow;
using TWRCDUMenuPage::wireKey;

namespace {

const TWDelegateOperation &selectTargetOperation()
{
    static const TWDelegateOperation operation("selectTarget");
    return operation;
}

} // namespace

void TWRCDUMenuCall::loadSettings()
{
    // A missing stored address leaves 0, which hasTarget() reads as no target.
    m_address = TWRCDUMenuSettings::callAddress().value_or(0);
    m_port = TWRCDUMenuSettings::callPort().value_or(defaultPort);
}

bool TWRCDUMenuCall::hasTarget() const
{
    return m_address != 0 && m_port != 0;
}

QString TWRCDUMenuCall::targetText() const
{
    return QString::fromStdString(TWRCDUCallEntry::targetText(m_address, m_port));
}

void TWRCDUMenuCall::enterAddress(const std::optional<QString> &text)
{
    if (!text)
        return;
    const std::optional<uint32_t> address
        = TWRCDUCallEntry::parseAddress(text->toLatin1().constData());
    // A refused entry keeps the previous address and leaves the error for show() to draw.
    if (address) {
        m_address = *address;
        TWRCDUMenuSettings::storeCallAddress(*address);
    } else {
        qCDebug(rcduMenu) << "refused call address" << *text;
        m_errorMessage = QStringLiteral("INVALID IP ADDRESS");
    }
}

void TWRCDUMenuCall::enterPort(const std::optional<QString> &text)
{
    if (!text)
        return;
    const std::optional<uint32_t> port = TWRCDUCallEntry::parsePort(text->toLatin1().constData());
    if (port) {
        m_port = *port;
        TWRCDUMenuSettings::storeCallPort(*port);
    } else {
        qCDebug(rcduMenu) << "refused call port" << *text;
        m_errorMessage = QStringLiteral("INVALID PORT NUMBER");
    }
}

bool TWRCDUMenuCall::connect()
{
    if (m_state != Idle)
        return false;
    m_state = Calling;
    // The address and port passed their checks when they were entered or loaded.
    if (hasTarget()) {
        const std::string address = TWRCDUCallEntry::addressText(m_address);
        // A target the bus already lists has its active mark zeroed rather than being called
        // again; advance() sets the mark to the heard time once the target answers.
        if (twmp_net_tgt_list_s *target = twmp_tgt_find(address.c_str(), m_port))
            target->active = 0;
        else
            twmp_tgt_call(address.c_str(), m_port, TWMP_NODE_CALLED);
    }
    return true;
}

bool TWRCDUMenuCall::cancel()
{
    if (m_state == Idle)
        return false;
    if (hasTarget())
        twmp_tgt_uncall(TWRCDUCallEntry::addressText(m_address).c_str(), m_port);
    m_state = Idle;
    return true;
}

bool TWRCDUMenuCall::advance(QObject *delegate)
{
    // Without a target there is nothing to follow, so the state is left for show() to reset.
    if (m_state == Idle || !hasTarget())
        return false;
    twmp_net_tgt_list_s *target
        = twmp_tgt_find(TWRCDUCallEntry::addressText(m_address).c_str(), m_port);
    const uint32_t before = m_state;
    if (!target || target->heard < 1) {
        // Still calling, or the established target has gone.
        if (m_state == Established)
            m_state = Idle;
    } else {
        // Heard at last: from now on it ages out like an announced target.
        target->active = target->heard;
        // For example, heard at 100 with now at 110 is recent, since 10 < 16; at now 116 it is
        // not, and an established call ends.
        const bool recent = twmp_now() - target->heard < silenceLimit;
        if (m_state == Calling && recent) {
            m_state = Established;
            // The delegate is told only on the step into Established, so it hears of each answered
            // call once.
            selectTargetOperation().call(delegate, targetText());
        } else if (m_state == Established && !recent) {
            m_state = Idle;
        }
    }
    if (m_state == before)
        return false;
    qCDebug(rcduMenu) << "call to" << targetText() << "went from state" << before << "to"
                      << m_state;
    return true;
}

void TWRCDUMenuCall::show(TWRCDU &panel, QObject *actions)
{
    // Without a target no call can show as live, so the state falls back to Idle here.
    if (!hasTarget())
        m_state = Idle;
    TWRCDUScreen *display = panel.screen();
    const char *title = m_state == Established ? "  CALL ESTABLISHED"
        : m_state == Calling                   ? "  CALLING FMC..."
                                               : "  CALL FMC ON:";
    display->setLineColour(0, TWAPPColour::yellowColour());
    display->setLeftLine(0, title);

    // The '<' marks lines whose keys work: address and port can be edited only while idle,
    // matching the keys wired at the end.
    const char marker = m_state == Idle ? '<' : ' ';
    TWRCDUMenuPage::showCaption(*display, 3, "  IP ADDRESS");
    const QByteArray address = m_address == 0
        ? QByteArrayLiteral("< ___.___.___.___")
        : marker + (' ' + QByteArray::fromStdString(TWRCDUCallEntry::addressText(m_address)));
    display->setLeftLine(4, address.constData());

    TWRCDUMenuPage::showCaption(*display, 7, "  UDP PORT");
    const QByteArray port = marker + (' ' + QByteArray::number(m_port));
    display->setLeftLine(8, port.constData());

    // A pending error takes the bottom row in place of the connect key, so that key is neither
    // drawn nor wired while the error shows.
    if (!m_errorMessage.isEmpty()) {
        TWRCDUMenuPage::showErrorOnce(*display, m_errorMessage);
    } else if (hasTarget()) {
        const char *action = m_state == Idle ? "CONNECT >"
            : m_state == Calling             ? "CANCEL >"
                                             : "DISCONNECT >";
        display->setRightLine(errorRow, action);
        wireKey(panel.rightButtonWithIndex(5), actions,
            m_state == Idle ? "setCallConnect" : "setCallConnectCancel");
    }

    if (m_state == Idle) {
        wireKey(panel.leftButtonWithIndex(1), actions, "setCallIPAddr");
        wireKey(panel.leftButtonWithIndex(3), actions, "setCallPort");
    }
}
