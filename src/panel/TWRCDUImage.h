#pragma once

#include <QPixmap>
#include <QString>

// A panel image from the application's resources by name (":/images/<name>.png"), in its
// "@2x" version on a high-DPI screen; its device-independent size is always the 1x size in
// points. Null when the resource is missing.
QPixmap twrcdu_image(const QString &name);
