/*
 * Counts frames as bursts of messages and keeps only those in the last window.
 */
#include "controller/TWRCDULinkStats.h"

void TWRCDULinkStats::noteMessage(qint64 nowMs)
{
    // The gap is measured from the last message: messages at 0, 2, 4 and 9 ms make two frames.
    if (m_lastMs < 0 || nowMs - m_lastMs >= burstGapMs) {
        forgetBefore(nowMs);
        m_frames.push_back(nowMs);
    }
    m_lastMs = nowMs;
}

double TWRCDULinkStats::frameRate(qint64 nowMs)
{
    forgetBefore(nowMs);
    // Ten frames in the 5 s window give 2.0 per second.
    return double(m_frames.size()) * 1000.0 / double(windowMs);
}

void TWRCDULinkStats::reset()
{
    m_frames.clear();
    m_lastMs = -1;
}

void TWRCDULinkStats::forgetBefore(qint64 nowMs)
{
    while (!m_frames.empty() && nowMs - m_frames.front() >= windowMs)
        m_frames.pop_front();
}
