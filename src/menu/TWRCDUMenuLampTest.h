#pragma once

#include <functional>

class QTimer;
class TWRCDU;

// The start-up lamp test: the four message lights and the EXEC light lit for a second.
class TWRCDUMenuLampTest {
public:
    static constexpr int durationMs = 1000;

    // Lights the lamps and calls `finished` a second later; a new start begins the second anew.
    // The panel owns the timer, so `finished` is never called after the panel has gone.
    void start(TWRCDU &panel, const std::function<void()> &finished);

    static void setLamps(TWRCDU &panel, bool on);

private:
    QTimer *m_timer = nullptr;
};
