/*
 * Moves a remembered frame only when it is not graspable on any screen. A frame is graspable when
 * its part on one screen is at least the grasp size, or the whole frame for a smaller one.
 * Otherwise the frame goes to the screen whose centre is nearest its centre, is shrunk to fit with
 * its ratio kept, and is clamped inside that screen.
 */
#include "app/TWAPPWindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TWAPPWindowPlacement {

namespace {

bool graspable(const QRect &frame, const QRect &screen)
{
    const QRect shown = frame.intersected(screen);
    // A frame smaller than 64 x 32 must show whole.
    return shown.width() >= std::min(graspWidth, frame.width())
        && shown.height() >= std::min(graspHeight, frame.height());
}

qint64 distanceSquared(const QPoint &a, const QPoint &b)
{
    // Differences are taken in 64 bits, so squaring large coordinates cannot overflow.
    const qint64 dx = a.x() - b.x();
    const qint64 dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

} // namespace

QRect ontoScreens(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame;
    for (const QRect &screen : screens) {
        if (graspable(frame, screen))
            return frame;
    }
    const QRect *nearest = &screens.first();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        const qint64 distance = distanceSquared(screen.center(), frame.center());
        if (distance < best) {
            best = distance;
            nearest = &screen;
        }
    }
    QSize size = frame.size();
    if (size.width() > nearest->width() || size.height() > nearest->height())
        size = size.scaled(nearest->size(), Qt::KeepAspectRatio);
    // QRect's right edge is inclusive, hence the + 1: on a screen spanning 0 to 1919, an 800-wide
    // frame starts at x 1120 at most; the size already fits, so the bounds never cross.
    const int x = std::clamp(frame.x(), nearest->left(), nearest->right() + 1 - size.width());
    const int y = std::clamp(frame.y(), nearest->top(), nearest->bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

} // namespace TWAPPWindowPlacement
