#pragma once

#include <QColor>

// The named colours of the panel and the menu pages.
namespace TWAPPColour {

QColor backgroundColour();
QColor whiteColour();
QColor borderWhiteColour();
QColor lightBlueColour();
QColor cyanColour();
QColor orangeColour();
QColor yellowColour();
QColor lightBrown();
QColor amberColour();
QColor skyBlue();
QColor darkGreen();
QColor buttonOnColour();
QColor buttonArmColour();
QColor buttonOffColour();
QColor buttonDisabledColour();

} // namespace TWAPPColour
