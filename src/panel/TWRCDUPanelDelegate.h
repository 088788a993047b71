#pragma once

#include "core/TWDelegateOperation.h"

#include <QList>

#include <cstdint>

// The metatype of an address pointer needs the whole structure.
#include <netinet/in.h>

// The operations that panels ask of their delegate, the main controller, by name: the one list
// of them. Panels call them through these objects and wire keys to them by these names, so a
// check that the controller answers all() covers every call a panel can make.
namespace TWRCDUPanelDelegate {

// A key's MID, as a number, to send to the active target. Keypad keys reach it through their
// panel; line-select keys pointed at the bus call it directly.
const TWDelegateOperation &fmcButtonPressed();
// The reset key was pressed on this panel (a QObject *): back to the menu FMC.
const TWDelegateOperation &resetFMC();
// The menu FMC's choice of target, as "address:port" text: a target list key, or a call
// answered.
const TWDelegateOperation &selectTarget();
// Asked for every bus message: only the active target's messages change the panel.
const TWTypedDelegateOperation<bool(const sockaddr_in *)> &isActiveTarget();
// The version bits of a known sender's node word.
const TWTypedDelegateOperation<void(uint32_t)> &skyPluginVersionCheck();
// The simulator reported another FMC type: the controller puts up that type's panel.
const TWTypedDelegateOperation<void()> &fmcTypeHasChanged();

// Every operation above.
QList<const TWDelegateOperation *> all();

} // namespace TWRCDUPanelDelegate
