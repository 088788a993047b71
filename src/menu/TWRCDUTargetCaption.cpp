/*
 * Builds a target's caption: its port on the left only when another listed target has the same
 * host, and an active mark on the right.
 */
#include "menu/TWRCDUTargetCaption.h"

#include "bus/twmp_net.h"

#include <arpa/inet.h>

namespace {

bool sharesHost(const twmp_net_tgt_list_s &target)
{
    // Comparing pointers skips the target itself, so a lone target never counts as sharing its
    // host.
    for (const twmp_net_tgt_list_s *other = twmp_tgt_first(); other; other = other->next)
        if (other != &target && other->addr.sin_addr.s_addr == target.addr.sin_addr.s_addr)
            return true;
    return false;
}

} // namespace

TWRCDUTargetCaption twrcdu_target_caption(const twmp_net_tgt_list_s &target, bool active)
{
    TWRCDUTargetCaption caption;
    if (sharesHost(target))
        caption.left = "  PORT " + QByteArray::number(ntohs(target.addr.sin_port));
    if (active)
        caption.right = "ACTIVE ";
    return caption;
}
