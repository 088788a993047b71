#include "TWRCDUImage.h"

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
    return QPixmap(path);
}
