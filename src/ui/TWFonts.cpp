#include "ui/TWFonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QtEndian>

namespace {

// What selects one registered face; plain data, so it can outlive the application object.
// The style name, not the weight, picks the face: Qt reads the Light file's weight as normal.
struct FontFace {
    QString family;
    QString styleName;
};

QHash<QString, FontFace> &registeredFaces()
{
    static QHash<QString, FontFace> faces;
    return faces;
}

bool registerFont(const QString &postScriptName)
{
    const QString path = QStringLiteral(":/fonts/%1.ttf").arg(postScriptName);
    if (QFontDatabase::addApplicationFont(path) < 0)
        return false;
    const QRawFont face(path, 12.0);
    registeredFaces().insert(postScriptName, {face.familyName(), face.styleName()});
    return true;
}

bool registerAll()
{
    bool all = true;
    for (const char *name : {"SourceCodePro-Regular", "SourceCodePro-Light", "SourceCodePro-Bold"})
        all = registerFont(QString::fromLatin1(name)) && all;
    return all;
}

} // namespace

bool twapp_register_fonts()
{
    static const bool registered = registerAll();
    return registered;
}

QFont twapp_font(const QString &postScriptName, int pixelSize)
{
    QFont font;
    const auto face = registeredFaces().constFind(postScriptName);
    if (face != registeredFaces().constEnd()) {
        font.setFamily(face->family);
        font.setStyleName(face->styleName);
    } else {
        font.setFamily(QStringLiteral("monospace"));
    }
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    return font;
}

qreal twapp_font_bounding_height(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray head = raw.fontTable("head");
    // yMin and yMax of the font header, in font units.
    constexpr qsizetype yMinOffset = 38;
    constexpr qsizetype yMaxOffset = 42;
    if (head.size() < yMaxOffset + 2 || raw.unitsPerEm() <= 0)
        return raw.ascent() + raw.descent();
    const auto yMin = qFromBigEndian<qint16>(head.constData() + yMinOffset);
    const auto yMax = qFromBigEndian<qint16>(head.constData() + yMaxOffset);
    return (yMax - yMin) / raw.unitsPerEm() * raw.pixelSize();
}
