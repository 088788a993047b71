#pragma once

#include <QObject>
#include <QPointF>

class TWRCDU;
class TWRCDUButton;
class UIView;

// What a pilot adjusts on the bezel beyond its keys, laid over a built panel: the brightness
// controls in the two slots beside the keypad (drag or scroll on either), the night shade over
// the bezel, and presses of a line-select key by a click on its screen line. All of it follows
// the shared display settings, so every panel put up later looks the same.
class TWRCDUCockpitControls : public QObject {
    Q_OBJECT

public:
    // Made once per panel after it is built, on top of everything it holds; the panel owns it.
    static void attach(TWRCDU *panel);

    // The line-select key whose screen line holds this point of the screen view (its own
    // top-left coordinates): the left half presses the left key, the right half the right one,
    // within half a key pitch of the key's middle. Null when no key is that near.
    static TWRCDUButton *lineKeyAt(const TWRCDU &panel, const QPointF &pointOnScreen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TWRCDUCockpitControls(TWRCDU *panel);
    void apply();

    TWRCDU *m_panel;
    UIView *m_nightShade = nullptr;
};
