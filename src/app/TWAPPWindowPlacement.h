#pragma once

#include <QList>
#include <QRect>

// Where a remembered window frame goes when the screens may have changed since (a monitor
// unplugged, a smaller resolution): a frame that still shows enough of itself on some screen to
// be grabbed stays; any other is brought onto the screen nearest to it, shrunk with its aspect
// ratio kept when it is larger than that screen.
namespace TWAPPWindowPlacement {

// How much of a frame must lie on a screen for it to stay where it is.
constexpr int graspWidth = 64;
constexpr int graspHeight = 32;

// `screens` are the screens' available areas; with none the frame stays.
QRect ontoScreens(const QRect &frame, const QList<QRect> &screens);

} // namespace TWAPPWindowPlacement
