#pragma once

#include <QFont>

// Registers the screen and label fonts (Source Code Pro Regular, Light and Bold) from the
// application's resources, once per process; false when one of them is missing.
bool twapp_register_fonts();

// A registered font by its PostScript name ("SourceCodePro-Light") at a size in points of the
// window, which are Qt's logical pixels. An unknown name gives a plain monospaced font.
QFont twapp_font(const QString &postScriptName, int pixelSize);

// The height of the font's bounding box: the extent of all its glyphs together.
qreal twapp_font_bounding_height(const QFont &font);
