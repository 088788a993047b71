#pragma once

#include <QtGlobal>

#include <deque>

// How lively the active target's stream is, for the link line of the IDENT page: frames per
// second over the last few seconds and the age of the last frame. A simulator sends a frame as
// a burst of datagrams (or, for the HTML aircraft, a page), so messages that follow each other
// closely count as one frame. Times are milliseconds of a monotonic clock.
class TWRCDULinkStats {
public:
    static constexpr qint64 windowMs = 5000;
    // Messages closer than this belong to the same frame.
    static constexpr qint64 burstGapMs = 5;

    void noteMessage(qint64 nowMs);
    // Frames per second over the window that ends now.
    double frameRate(qint64 nowMs);
    // Since the last message; negative before the first one.
    qint64 ageMs(qint64 nowMs) const { return m_lastMs < 0 ? -1 : nowMs - m_lastMs; }
    void reset();

private:
    void forgetBefore(qint64 nowMs);

    // Start times of the frames within the window; a flood of bursts is bounded by the window
    // and by the gap between bursts.
    std::deque<qint64> m_frames;
    qint64 m_lastMs = -1;
};
