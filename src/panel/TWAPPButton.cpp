#include "panel/TWAPPButton.h"

#include "panel/TWAPPAudio.h"
#include "ui/UIImageView.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {

constexpr double dimmedOpacity = 0.9;
constexpr int dimmingMilliseconds = 100;
constexpr double newKeySize = 2048.0;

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
}

void TWAPPButton::setBackgroundImage(const QPixmap &image)
{
    delete m_backgroundView;
    m_backgroundView = new UIImageView(image, this);
    m_backgroundView->lower();
    m_backgroundView->show();
}

void TWAPPButton::paintEvent(QPaintEvent *) { }

void TWAPPButton::buttonPressed()
{
    if (!m_silent)
        TWAPPAudio::audioController()->playKeyClick();
    dim();
    if (!m_delegate)
        return;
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
    m_dimming->stop();
    m_dimming->start();
}
