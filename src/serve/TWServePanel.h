#pragma once

#include "serve/TWServeProtocol.h"

class TWRCDU;
class TWRCDUButton;

// What a browser sees of a panel and how its key presses come back: the same keys the desktop
// shows, pressed the way a mouse click presses them (click sound, dimming, the key's own action).
namespace TWServePanel {

// The panel's layout, screen and lights as the browser draws them.
TWServeState stateOf(const TWRCDU &panel);
// Only the screen and the lights, into a state of the same panel: a panel keeps its keys for
// its whole life, so its layout need not be read again.
void readScreenAndLights(const TWRCDU &panel, TWServeState &state);

// A key's name: its tag, or "KEY" and its code in hex for the one key without a tag.
QString keyName(const TWRCDUButton &key);

// Every key of the panel with a name: line-select keys, reset key, keypad and function keys.
QList<TWRCDUButton *> keysOf(const TWRCDU &panel);

// Presses the key of that name; false when the panel has none.
bool pressKey(const TWRCDU &panel, const QString &name);

} // namespace TWServePanel
