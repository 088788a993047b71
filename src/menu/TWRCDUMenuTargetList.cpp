/*
 * Draws one page of the bus's target list and wires the left keys to select those targets. refresh
 * reads the count, walks the linked list from twmp_tgt_first past the earlier pages, then draws up
 * to six entries. The page number is kept here between calls; previousPage and nextPage only move
 * it, and refresh clamps it.
 */
#include "menu/TWRCDUMenuTargetList.h"

#include "bus/twmp_net.h"
#include "menu/TWRCDUCallEntry.h"
#include "menu/TWRCDUMenuPage.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUScreen.h"

#include <QString>

#include <arpa/inet.h>

#include <algorithm>

namespace {

// The first words of a target's label, by the sender kind in its node word.
const char *targetLabel(uint32_t nodeWord)
{
    // The top byte of the node word is the sender kind. For example, 0x11000000 gives "< FSX ",
    // and any unlisted kind gives "< FLIGHT ".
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

void wireTargetKey(TWRCDU &panel, qint64 index, const twmp_net_tgt_list_s &target)
{
    // The address stays in network order for targetText, while the port is converted to host order
    // first.
    const QString text = QString::fromStdString(
        TWRCDUCallEntry::targetText(target.addr.sin_addr.s_addr, ntohs(target.addr.sin_port)));
    TWRCDUMenuPage::wireKey(
        panel.leftButtonWithIndex(index), panel.delegate(), "selectTarget", text);
}

} // namespace

bool TWRCDUMenuTargetList::refresh(TWRCDU &panel)
{
    const uint32_t count = twmp_tgt_count();
    if (count == 0)
        return false;
    TWRCDUScreen *display = panel.screen();
    // Rows 2 to 12 in steps of two are the six entry rows, one for each target a page holds.
    for (qint64 row = 2; row <= 12; row += 2)
        display->clearLine(row);
    // Keys beside rows that lost their target must not select it any more.
    panel.clearSideButtonTargets();
    display->setLineColour(0, TWAPPColour::yellowColour());
    display->setLeftLine(0, "  CONNECT TO FMC:");

    // For example, seven targets give lastPage 1, so any later page is pulled back to it and the
    // indicator reads " 2/2".
    const qint64 lastPage = (count - 1) / targetsPerPage;
    m_displayPage = std::min(m_displayPage, lastPage);
    const QByteArray indicator
        = QStringLiteral(" %1/%2").arg(m_displayPage + 1).arg(lastPage + 1).toLatin1();
    display->setRightLine(0, indicator.constData());

    const twmp_net_tgt_list_s *target = twmp_tgt_first();
    for (qint64 skip = targetsPerPage * m_displayPage; target && skip > 0; --skip)
        target = target->next;
    for (qint64 index = 0; target && index < targetsPerPage; ++index, target = target->next) {
        const std::string label = targetLabel(target->type)
            + TWRCDUCallEntry::addressText(target->addr.sin_addr.s_addr);
        display->setLeftLine(2 + 2 * index, label.c_str());
        wireTargetKey(panel, index, *target);
    }
    return true;
}

void TWRCDUMenuTargetList::previousPage()
{
    if (m_displayPage > 0)
        --m_displayPage;
}

void TWRCDUMenuTargetList::nextPage()
{
    ++m_displayPage;
}
