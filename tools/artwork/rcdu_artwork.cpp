// Draws the bezel and key images and the application icon, and synthesises the key click and
// chime of Remote CDU.
//
// Remake the committed files after changing this program:
//   cmake -S . -B build/app -DRCDU_TOOLS=ON && cmake --build build/app --target rcdu_artwork
//   build/app/tools/artwork/rcdu_artwork resources
//
// Every image is written at 1x (":/images/<name>.png", one pixel per point) and at 2x
// ("<name>@2x.png") for high-DPI screens. The sizes are fixed by the key positions of the
// panel: each key fits its pitch with a gap, so no two keys touch.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QSvgGenerator>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Panel and screen window, in points.
constexpr QSizeF panelSize(576.0, 768.0);
constexpr QRectF screenWindow(127.5, 33.75, 321.0, 294.0);

// Annunciator windows beside the keypad (x, top, width, height).
constexpr QRectF annunciatorWindows[] = {
    {27.75, 525.0, 12.0, 63.0},
    {27.75, 588.75, 12.0, 63.0},
    {536.25, 525.0, 12.0, 63.0},
    {536.25, 588.75, 12.0, 63.0},
};

// Key sizes. Line-select keys: 30 high on a 42-point row pitch. Numeric keys: 40 on a 45
// pitch. Letter keys: 42 on a 47.25 pitch. Function keys: 63 x 42 give a 67.5 x 46.5 grid whose
// fourth row ends at 546, above the numeric keys at 570, and whose EXEC slot ends at 518.4,
// inside the bezel. The mini key (reset, "<>") is 42 x 21.
constexpr QSizeF displayButtonSize(48.0, 30.0);
constexpr QSizeF displayLineSize(42.0, 4.0);
constexpr QSizeF circleButtonSize(40.0, 40.0);
constexpr QSizeF squareButtonSize(42.0, 42.0);
constexpr QSizeF rectButtonSize(63.0, 42.0);
constexpr QSizeF miniRectButtonSize(42.0, 21.0);

QColor grey(int level, int alpha = 255)
{
    return QColor(level, level + 2, level + 5, alpha);
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath ellipse(const QRectF &rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// A linear shade from `from` to `to` through three grey levels.
QLinearGradient shade(QPointF from, QPointF to, int first, qreal middleAt, int middle, int last)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0.0, grey(first));
    gradient.setColorAt(middleAt, grey(middle));
    gradient.setColorAt(1.0, grey(last));
    return gradient;
}

// A raised key: dark rim, a bevel lit from above, and a slightly domed face.
void paintKey(
    QPainter &painter, const QSizeF &size, const std::function<QPainterPath(QRectF)> &shape)
{
    const QRectF whole(QPointF(0, 0), size);
    painter.fillPath(shape(whole), grey(10));

    const QRectF bevel = whole.adjusted(1.0, 1.0, -1.0, -1.0);
    painter.fillPath(shape(bevel), shade(bevel.topLeft(), bevel.bottomLeft(), 122, 0.35, 74, 22));

    const QRectF face = whole.adjusted(2.75, 2.25, -2.75, -3.75);
    painter.fillPath(shape(face), shade(face.topLeft(), face.bottomLeft(), 66, 0.5, 52, 42));

    QRadialGradient gloss(face.center().x(), face.top(), face.width() * 0.7);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 26));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillPath(shape(face), gloss);
}

void paintRoundedKey(QPainter &painter, const QSizeF &size, qreal radius)
{
    paintKey(painter, size, [radius](const QRectF &rect) { return roundedRect(rect, radius); });
}

void paintCircleKey(QPainter &painter, const QSizeF &size)
{
    paintKey(painter, size, ellipse);
}

// The white dash printed between a line-select key and the screen.
void paintDisplayLine(QPainter &painter, const QSizeF &size)
{
    const QRectF dash(0.0, size.height() * 0.5 - 0.9, size.width(), 1.8);
    painter.fillPath(roundedRect(dash, 0.9), QColor(226, 228, 230));
}

// A sunken area: shadow along the top and left, light along the bottom and right.
void paintRecess(QPainter &painter, const QRectF &rect, qreal radius, const QColor &floor)
{
    const QRectF lip = rect.adjusted(-2.0, -2.0, 2.0, 2.0);
    painter.fillPath(
        roundedRect(lip, radius + 2.0), shade(lip.topLeft(), lip.bottomRight(), 14, 0.55, 36, 112));
    painter.fillPath(roundedRect(rect, radius), floor);
}

void paintScrew(QPainter &painter, const QPointF &centre)
{
    const qreal radius = 5.25;
    QRadialGradient head(centre - QPointF(1.5, 1.5), radius * 1.6);
    head.setColorAt(0.0, grey(150));
    head.setColorAt(1.0, grey(40));
    painter.setPen(QPen(grey(18), 0.75));
    painter.setBrush(head);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(grey(26), 1.25, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-3.0, 3.0), centre + QPointF(3.0, -3.0));
}

// The grain is left out where it would only blur (icon sizes) and bloat a vector drawing.
void paintBezel(QPainter &painter, const QSizeF &size, bool grained)
{
    const QRectF body(QPointF(0, 0), size);
    const qreal radius = 22.5;

    // Outer edge: a thin dark rim and a lit chamfer inside it.
    painter.fillPath(roundedRect(body, radius), grey(12));
    const QRectF chamfer = body.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.fillPath(roundedRect(chamfer, radius - 1.5),
        shade(chamfer.topLeft(), chamfer.bottomRight(), 118, 0.5, 70, 30));

    const QRectF face = body.adjusted(5.25, 5.25, -5.25, -5.25);
    painter.fillPath(roundedRect(face, radius - 5.25),
        shade(face.topLeft(), face.bottomLeft(), 70, 0.5, 61, 52));

    // A fine grain keeps the large flat area from looking like a plastic fill.
    std::uint32_t seed = 0x2425u;
    for (int i = 0; grained && i < 9000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const qreal x = face.left() + (seed >> 8) % 100000 / 100000.0 * face.width();
        seed = seed * 1664525u + 1013904223u;
        const qreal y = face.top() + (seed >> 8) % 100000 / 100000.0 * face.height();
        const int light = (seed >> 4) & 1 ? 255 : 0;
        painter.fillRect(QRectF(x, y, 0.75, 0.75), QColor(light, light, light, 7));
    }

    // Screen: a deep well around dark glass.
    const QRectF well = screenWindow.adjusted(-7.5, -7.5, 7.5, 7.5);
    paintRecess(painter, well, 6.0, grey(24));
    QLinearGradient glass(screenWindow.topLeft(), screenWindow.bottomLeft());
    glass.setColorAt(0.0, QColor(16, 20, 19));
    glass.setColorAt(1.0, QColor(8, 10, 10));
    painter.fillPath(roundedRect(screenWindow, 3.0), glass);
    QRadialGradient glare(screenWindow.left() + screenWindow.width() * 0.3, screenWindow.top(),
        screenWindow.width() * 0.8);
    glare.setColorAt(0.0, QColor(255, 255, 255, 10));
    glare.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillPath(roundedRect(screenWindow, 3.0), glare);

    for (const QRectF &window : annunciatorWindows) {
        paintRecess(painter, window.adjusted(-1.5, -1.5, 1.5, 1.5), 2.0, QColor(14, 14, 12));
    }

    const qreal inset = 17.25;
    for (const QPointF &centre : {QPointF(inset, inset), QPointF(size.width() - inset, inset),
             QPointF(inset, size.height() - inset),
             QPointF(size.width() - inset, size.height() - inset)}) {
        paintScrew(painter, centre);
    }
}

bool writeImage(const QString &folder, const QString &name, const QSizeF &size,
    const std::function<void(QPainter &, const QSizeF &)> &paint)
{
    for (const int scale : {1, 2}) {
        QImage image(qRound(size.width() * scale), qRound(size.height() * scale),
            QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        paint(painter, size);
        painter.end();
        const QString file = QStringLiteral("%1/images/%2%3.png")
                                 .arg(folder, name, scale == 1 ? QString() : QStringLiteral("@2x"));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    return true;
}

// The application icon: the bezel upright and centred in a square, with its line-select keys, a
// lit page and the keypad, so that it reads as this panel down to 16 pixels.
void paintIcon(QPainter &painter, qreal side)
{
    const qreal scale = side * 0.96 / panelSize.height();
    painter.translate((side - panelSize.width() * scale) / 2.0, side * 0.02);
    painter.scale(scale, scale);
    paintBezel(painter, panelSize, false);

    const auto keyAt = [&painter](QPointF topLeft, auto paint) {
        painter.save();
        painter.translate(topLeft);
        paint();
        painter.restore();
    };
    const QColor label(110, 190, 200);
    const QColor text(236, 238, 240);
    // Line widths, in screen columns of 12.5 points, of the left and right halves of each row.
    constexpr int lineWidths[6][2] = {{8, 6}, {10, 10}, {12, 3}, {0, 0}, {0, 0}, {6, 9}};
    painter.fillRect(QRectF(230.0, 38.0, 112.0, 14.0), text);
    for (int row = 0; row < 6; ++row) {
        const qreal y = 90.0 + row * 42.0;
        keyAt({15.0, y - 15.0}, [&] { paintRoundedKey(painter, displayButtonSize, 4.5); });
        keyAt({513.0, y - 15.0}, [&] { paintRoundedKey(painter, displayButtonSize, 4.5); });
        keyAt({73.0, y - 2.0}, [&] { paintDisplayLine(painter, displayLineSize); });
        keyAt({461.0, y - 2.0}, [&] { paintDisplayLine(painter, displayLineSize); });
        const qreal left = lineWidths[row][0] * 12.5;
        const qreal right = lineWidths[row][1] * 12.5;
        if (left > 0.0) {
            painter.fillRect(QRectF(131.0, y - 24.0, left * 0.8, 8.0), label);
            painter.fillRect(QRectF(131.0, y - 8.0, left, 14.0), text);
        }
        if (right > 0.0) {
            painter.fillRect(QRectF(445.0 - right * 0.8, y - 24.0, right * 0.8, 8.0), label);
            painter.fillRect(QRectF(445.0 - right, y - 8.0, right, 14.0), text);
        }
    }
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 5; ++column) {
            keyAt({248.0 + column * 47.25, 472.0 + row * 47.25},
                [&] { paintRoundedKey(painter, squareButtonSize, 5.25); });
        }
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            keyAt({74.0 + column * 45.0, 565.0 + row * 45.0},
                [&] { paintCircleKey(painter, circleButtonSize); });
        }
    }
}

// The icon at the sizes desktops look up (hicolor theme), and as a drawing that scales.
bool writeIcons(const QString &folder)
{
    for (const int side : {16, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintIcon(painter, side);
        painter.end();
        const QString file = QStringLiteral("%1/icons/remote-cdu-%2.png").arg(folder).arg(side);
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    const QString file = folder + QStringLiteral("/icons/remote-cdu.svg");
    QSvgGenerator drawing;
    drawing.setFileName(file);
    drawing.setSize(QSize(512, 512));
    drawing.setViewBox(QRect(0, 0, 512, 512));
    drawing.setTitle(QStringLiteral("Remote CDU"));
    QPainter painter;
    if (!painter.begin(&drawing)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, 512.0);
    return painter.end();
}

// Sounds: 44.1 kHz mono 16-bit PCM.
constexpr int sampleRate = 44100;

bool writeWave(const QString &file, const std::vector<double> &samples)
{
    QByteArray pcm;
    pcm.reserve(static_cast<qsizetype>(samples.size() * 2));
    for (const double sample : samples) {
        const auto value
            = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0, 1.0) * 32767.0));
        char bytes[2];
        qToLittleEndian(value, bytes);
        pcm.append(bytes, 2);
    }
    QByteArray header;
    const auto put32 = [&header](std::uint32_t value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        header.append(bytes, 4);
    };
    const auto put16 = [&header](std::uint16_t value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        header.append(bytes, 2);
    };
    header.append("RIFF");
    put32(static_cast<std::uint32_t>(36 + pcm.size()));
    header.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(sampleRate);
    put32(sampleRate * 2);
    put16(2);
    put16(16);
    header.append("data");
    put32(static_cast<std::uint32_t>(pcm.size()));

    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(header + pcm) != header.size() + pcm.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

// A dry mechanical tick: a noise burst over a high resonance, gone within 15 ms.
std::vector<double> keyClick()
{
    std::vector<double> samples(static_cast<std::size_t>(sampleRate * 0.015));
    std::uint32_t seed = 0x1F00u;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
        const double ring = std::sin(2.0 * std::numbers::pi * 3400.0 * t);
        samples[i]
            = 0.8 * (0.6 * noise * std::exp(-t / 0.0012) + 0.5 * ring * std::exp(-t / 0.003));
    }
    return samples;
}

// Two bell tones, high then low, each with a soft attack and a ringing decay.
std::vector<double> chime()
{
    std::vector<double> samples(static_cast<std::size_t>(sampleRate * 0.8));
    const auto bell = [](double t, double frequency) {
        if (t < 0.0)
            return 0.0;
        const double attack = std::min(1.0, t / 0.004);
        const double tone = std::sin(2.0 * std::numbers::pi * frequency * t)
            + 0.3 * std::sin(2.0 * std::numbers::pi * 2.0 * frequency * t) * std::exp(-t / 0.08);
        return attack * tone * std::exp(-t / 0.22);
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        samples[i] = 0.45 * (bell(t, 1318.5) + bell(t - 0.2, 1046.5));
    }
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir(folder).mkpath(QStringLiteral("images"))
        || !QDir(folder).mkpath(QStringLiteral("icons"))
        || !QDir(folder).mkpath(QStringLiteral("sounds"))) {
        std::fprintf(stderr, "cannot create the folders under %s\n", argv[1]);
        return 1;
    }
    const auto roundedKey = [](qreal radius) {
        return [radius](QPainter &painter, const QSizeF &size) {
            paintRoundedKey(painter, size, radius);
        };
    };
    const auto grainedBezel
        = [](QPainter &painter, const QSizeF &size) { paintBezel(painter, size, true); };
    const bool written = writeImage(folder, QStringLiteral("rcdu-fmc"), panelSize, grainedBezel)
        && writeImage(
            folder, QStringLiteral("rcdu-button-display"), displayButtonSize, roundedKey(4.5))
        && writeImage(
            folder, QStringLiteral("rcdu-line-display"), displayLineSize, paintDisplayLine)
        && writeImage(
            folder, QStringLiteral("rcdu-button-circle"), circleButtonSize, paintCircleKey)
        && writeImage(
            folder, QStringLiteral("rcdu-button-square"), squareButtonSize, roundedKey(5.25))
        && writeImage(folder, QStringLiteral("rcdu-button-rect"), rectButtonSize, roundedKey(5.25))
        && writeImage(
            folder, QStringLiteral("rcdu-button-mini-rect"), miniRectButtonSize, roundedKey(3.75))
        && writeIcons(folder)
        && writeWave(folder + QStringLiteral("/sounds/keyclick.wav"), keyClick())
        && writeWave(folder + QStringLiteral("/sounds/chime.wav"), chime());
    return written ? 0 : 1;
}
