#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

// A panel image from the application's resources by name (":/images/<name>.png"), in its
// "@2x" version where the panel is shown denser than one device pixel per point; its
// device-independent size is always the 1x size in points. Null when the resource is missing.
QPixmap twrcdu_image(const QString &name);

// How many device pixels one panel point covers where the panel is shown: the window's zoom
// times the screen's pixel ratio. Until it is set, the application's pixel ratio.
void twrcdu_set_image_density(qreal devicePixelsPerPoint);

// Gives every panel image shown under `root` the version the current density needs, for a
// window whose zoom has changed since its panel was built.
void twrcdu_refresh_images(QWidget *root);
