#include "panel/TWAPPColour.h"

namespace {

// A colour from its named components. QColor keeps 16 bits per component and fromRgbF rounds
// to them, which can carry a component past the byte the screen truncates it to (0.1333333 x
// 255 is 33.99, but rounded to 16 bits it reads back as exactly 34). Truncating to 16 bits
// instead keeps each component at or below its value, so it packs into a cell as its own
// truncated byte, and still draws as the nearest 8-bit shade.
QColor fromComponents(double red, double green, double blue, double alpha)
{
    const auto wordOf = [](double component) { return static_cast<quint16>(component * 65535.0); };
    return QColor::fromRgba64(wordOf(red), wordOf(green), wordOf(blue), wordOf(alpha));
}

} // namespace

namespace TWAPPColour {

QColor backgroundColour()
{
    return fromComponents(0.1333333, 0.1372549, 0.1254902, 1.0);
}
QColor whiteColour()
{
    return fromComponents(1.0, 1.0, 1.0, 1.0);
}
QColor borderWhiteColour()
{
    return fromComponents(0.9, 0.9, 0.9, 0.9);
}
QColor lightBlueColour()
{
    return fromComponents(0.8, 0.9, 1.0, 1.0);
}
QColor cyanColour()
{
    return fromComponents(0.53, 0.89, 0.89, 1.0);
}
QColor orangeColour()
{
    return fromComponents(1.0, 0.83984, 0.37109, 1.0);
}
QColor yellowColour()
{
    return fromComponents(0.9, 0.9, 0.5, 1.0);
}
QColor lightBrown()
{
    return fromComponents(0.5, 0.4, 0.2, 1.0);
}
QColor amberColour()
{
    return fromComponents(1.0, 0.7490196, 0.0, 1.0);
}
QColor skyBlue()
{
    return fromComponents(0.1961, 0.3843, 0.5137, 1.0);
}
QColor darkGreen()
{
    return fromComponents(0.33, 0.69, 0.55, 1.0);
}
QColor buttonOnColour()
{
    return fromComponents(0.3, 0.4, 0.6, 1.0);
}
QColor buttonArmColour()
{
    return fromComponents(0.7, 0.6, 0.0, 1.0);
}
QColor buttonOffColour()
{
    return fromComponents(0.35, 0.35, 0.35, 1.0);
}
QColor buttonDisabledColour()
{
    return fromComponents(0.2, 0.2, 0.2, 0.8);
}

} // namespace TWAPPColour
