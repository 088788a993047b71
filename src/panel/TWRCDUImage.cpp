#include "panel/TWRCDUImage.h"

#include "panel/Logging.h"

#include <QGuiApplication>

QPixmap twrcdu_image(const QString &name)
{
    const QString path = QStringLiteral(":/images/%1.png").arg(name);
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QPixmap sharp(QStringLiteral(":/images/%1@2x.png").arg(name));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    QPixmap image(path);
    if (image.isNull())
        qCWarning(rcduPanel) << "no image" << path << "- what it draws is left out";
    return image;
}
