#pragma once

#include <QByteArray>

struct twmp_net_tgt_list_s;

// The small line above a target's entry in the list. Its port, where another target shares its
// host, so that two simulators on one machine can be told apart (the entry itself has no room
// for it); and a mark on the target in use.
struct TWRCDUTargetCaption {
    QByteArray left;
    QByteArray right;
};

TWRCDUTargetCaption twrcdu_target_caption(const twmp_net_tgt_list_s &target, bool active);
