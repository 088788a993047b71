#include "TWAPPColour.h"

namespace TWAPPColour {

QColor backgroundColour()
{
    return QColor::fromRgbF(0.1333333f, 0.1372549f, 0.1254902f, 1.0f);
}
QColor whiteColour()
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f);
}
QColor borderWhiteColour()
{
    return QColor::fromRgbF(0.9f, 0.9f, 0.9f, 0.9f);
}
QColor lightBlueColour()
{
    return QColor::fromRgbF(0.8f, 0.9f, 1.0f, 1.0f);
}
QColor cyanColour()
{
    return QColor::fromRgbF(0.53f, 0.89f, 0.89f, 1.0f);
}
QColor orangeColour()
{
    return QColor::fromRgbF(1.0f, 0.83984f, 0.37109f, 1.0f);
}
QColor yellowColour()
{
    return QColor::fromRgbF(0.9f, 0.9f, 0.5f, 1.0f);
}
QColor lightBrown()
{
    return QColor::fromRgbF(0.5f, 0.4f, 0.2f, 1.0f);
}
QColor amberColour()
{
    return QColor::fromRgbF(1.0f, 0.7490196f, 0.0f, 1.0f);
}
QColor skyBlue()
{
    return QColor::fromRgbF(0.1961f, 0.3843f, 0.5137f, 1.0f);
}
QColor darkGreen()
{
    return QColor::fromRgbF(0.33f, 0.69f, 0.55f, 1.0f);
}
QColor buttonOnColour()
{
    return QColor::fromRgbF(0.3f, 0.4f, 0.6f, 1.0f);
}
QColor buttonArmColour()
{
    return QColor::fromRgbF(0.7f, 0.6f, 0.0f, 1.0f);
}
QColor buttonOffColour()
{
    return QColor::fromRgbF(0.35f, 0.35f, 0.35f, 1.0f);
}
QColor buttonDisabledColour()
{
    return QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.8f);
}

} // namespace TWAPPColour
