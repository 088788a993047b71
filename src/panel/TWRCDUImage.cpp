#include "panel/TWRCDUImage.h"

#include "panel/Logging.h"
#include "ui/UIImageView.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#include <optional>

namespace {

std::optional<qreal> imageDensity;

// Each image is loaded once per version and handed out as copies of that one pixmap, so a shown
// image is known by its cache key and can be swapped for its other version.
QHash<QString, QPixmap> &loadedImages()
{
    // Kept to the process's end without being destroyed: pixmaps must not outlive the
    // application object, which static destructors run after.
    static auto *images = new QHash<QString, QPixmap>;
    return *images;
}
QHash<qint64, QString> &namesByImage()
{
    static QHash<qint64, QString> names;
    return names;
}

QPixmap loaded(const QString &name, bool sharp)
{
    const QString key = sharp ? name + QStringLiteral("@2x") : name;
    if (const auto found = loadedImages().constFind(key); found != loadedImages().constEnd())
        return *found;
    QPixmap image(QStringLiteral(":/images/%1.png").arg(key));
    if (sharp && !image.isNull())
        image.setDevicePixelRatio(2.0);
    loadedImages().insert(key, image);
    if (!image.isNull())
        namesByImage().insert(image.cacheKey(), name);
    return image;
}

bool wantsSharpImages()
{
    const qreal density = imageDensity.value_or(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    return density > 1.0 + 1e-6;
}

} // namespace

QPixmap twrcdu_image(const QString &name)
{
    if (wantsSharpImages()) {
        if (const QPixmap sharp = loaded(name, true); !sharp.isNull())
            return sharp;
    }
    const QPixmap image = loaded(name, false);
    if (image.isNull())
        qCWarning(rcduPanel) << "no image" << QStringLiteral(":/images/%1.png").arg(name)
                             << "- what it draws is left out";
    return image;
}

void twrcdu_set_image_density(qreal devicePixelsPerPoint)
{
    imageDensity = devicePixelsPerPoint;
}

void twrcdu_refresh_images(QWidget *root)
{
    if (!root)
        return;
    const bool sharp = wantsSharpImages();
    for (UIImageView *view : root->findChildren<UIImageView *>()) {
        const QPixmap shown = view->image();
        const auto name = namesByImage().constFind(shown.cacheKey());
        if (name == namesByImage().constEnd() || (shown.devicePixelRatio() > 1.0) == sharp)
            continue;
        view->setImage(twrcdu_image(*name));
    }
}
