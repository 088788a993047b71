/*
 * Implements an image key that darkens while held, then clicks, dims and queues its delegate calls
 * when clicked. Qt's pressed and released signals show and hide a shade made from the background
 * image. The clicked signal runs buttonPressed. The opacity effect and dimming animation are made
 * on the first click and reused after that.
 */
#include "panel/TWAPPButton.h"

#include "panel/TWAPPAudio.h"
#include "ui/UIImageView.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {

constexpr double dimmedOpacity = 0.9;
constexpr int dimmingMilliseconds = 100;
constexpr double newKeySize = 2048.0;
// How dark a held key's face becomes.
constexpr int pressedShadeAlpha = 110;

// The image's shape in translucent black: laid over the face, it darkens only the key itself.
QPixmap shadeOf(const QPixmap &image)
{
    // SourceIn keeps the black fill only where the copied image is opaque, weighted by its alpha,
    // so transparent corners stay clear.
    QPixmap shade = image;
    QPainter painter(&shade);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shade.rect(), QColor(0, 0, 0, pressedShadeAlpha));
    return shade;
}

// Slow at both ends, as the desktop's ease-in-ease-out timing.
QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QPropertyAnimation *opacityAnimation(QGraphicsOpacityEffect *effect, double from, double to)
{
    auto *animation = new QPropertyAnimation(effect, "opacity");
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(dimmingMilliseconds);
    animation->setEasingCurve(easeInEaseOut());
    return animation;
}

} // namespace

TWAPPButton::TWAPPButton(QWidget *parent)
    : UIFramed<QPushButton>(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setFrame(QRectF(0.0, 0.0, newKeySize, newKeySize));
    connect(this, &QAbstractButton::clicked, this, &TWAPPButton::buttonPressed);
    connect(this, &QAbstractButton::pressed, this, [this] { showPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { showPressed(false); });
}

void TWAPPButton::setBackgroundImage(const QPixmap &image)
{
    // Both old views are deleted first, so a repeated call does not stack backgrounds or shades.
    delete m_backgroundView;
    delete m_pressedShade;
    m_backgroundView = new UIImageView(image, this);
    // Lowered so that labels and other subviews stay above the artwork.
    m_backgroundView->lower();
    m_backgroundView->show();
    m_pressedShade = new UIImageView(shadeOf(image), this);
    // The shade lets mouse events through, so it never catches the events meant for the key it
    // covers.
    m_pressedShade->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pressedShade->hide();
}

void TWAPPButton::showPressed(bool pressed)
{
    if (!m_pressedShade)
        return;
    // Over the labels too, as a finger's shadow would be.
    m_pressedShade->raise();
    m_pressedShade->setVisible(pressed);
}

void TWAPPButton::paintEvent(QPaintEvent *) { }

void TWAPPButton::buttonPressed()
{
    if (!m_silent)
        TWAPPAudio::audioController()->playKeyClick();
    dim();
    if (!m_delegate)
        return;
    // The selector's call is queued before the buttonPressed call, so the delegate receives them
    // in that order.
    m_selector.callLater(m_delegate, m_resource);
    static const TWDelegateOperation pressed("buttonPressed");
    pressed.callLater(m_delegate, QVariant::fromValue<QObject *>(this));
}

void TWAPPButton::dim()
{
    if (!m_dimming) {
        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(1.0);
        setGraphicsEffect(m_opacity);
        m_dimming = new QSequentialAnimationGroup(this);
        m_dimming->addAnimation(opacityAnimation(m_opacity, 1.0, dimmedOpacity));
        m_dimming->addAnimation(opacityAnimation(m_opacity, dimmedOpacity, 1.0));
    }
    // Stopping first makes a click that arrives mid-dim restart from full opacity; start() alone
    // does nothing on a running animation.
    m_dimming->stop();
    m_dimming->start();
}
