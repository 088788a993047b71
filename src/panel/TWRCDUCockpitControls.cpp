#include "panel/TWRCDUCockpitControls.h"

#include "panel/TWRCDU.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUDisplaySettings.h"
#include "panel/TWRCDUScreen.h"
#include "ui/UIView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {

// The dark slots beside the keypad that hold the annunciators (x, top, width, height).
constexpr QRectF brightnessSlots[] = {{21.75, 519.0, 24.0, 138.75}, {530.25, 519.0, 24.0, 138.75}};
// How dark the night shade makes the bezel and its keys.
constexpr int nightShadeAlpha = 150;
// A wheel notch, as Qt counts it.
constexpr int wheelNotch = 120;

// A slot that sets the screen's brightness: dragging up brightens, down dims, the slot's
// height spanning the whole range; each wheel notch is one step. It draws nothing, so the
// annunciators under it stay visible.
class BrightnessSlot : public UIView {
public:
    explicit BrightnessSlot(const QRectF &frame)
        : UIView(frame)
    {
        setBackgroundColor(Qt::transparent);
        setCursor(Qt::SizeVerCursor);
        setToolTip(QStringLiteral("BRT / DIM"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_dragStart = event->position().y();
        m_brightnessAtStart = TWRCDUDisplaySettings::shared()->screenBrightness();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double range = 1.0 - TWRCDUDisplaySettings::minimumBrightness;
        const double moved = (m_dragStart - event->position().y()) / height();
        TWRCDUDisplaySettings::shared()->setScreenBrightness(m_brightnessAtStart + moved * range);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        m_wheel += event->angleDelta().y();
        const int notches = m_wheel / wheelNotch;
        m_wheel -= notches * wheelNotch;
        TWRCDUDisplaySettings::shared()->stepScreenBrightness(notches);
    }

private:
    double m_dragStart = 0.0;
    double m_brightnessAtStart = 1.0;
    int m_wheel = 0;
};

// Darkens the whole bezel but the screen, whose backlight has its own control.
class NightShade : public UIView {
public:
    NightShade(const QRectF &frame, const QRectF &screenGeometry)
        : UIView(frame)
        , m_screenGeometry(screenGeometry)
    {
        setBackgroundColor(Qt::transparent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void drawRect(const QRectF &) override
    {
        QPainterPath shade;
        shade.addRect(bounds());
        QPainterPath screen;
        screen.addRect(m_screenGeometry);
        twapp_current_context()->fillPath(
            shade.subtracted(screen), QColor(0, 0, 0, nightShadeAlpha));
    }

private:
    QRectF m_screenGeometry;
};

// The key of a column whose middle lies nearest to y, within half the keys' pitch.
TWRCDUButton *nearestKey(const QList<TWRCDUButton *> &keys, qreal y)
{
    if (keys.size() < 2)
        return nullptr;
    const qreal halfPitch
        = std::abs(keys[1]->geometry().center().y() - keys[0]->geometry().center().y()) / 2.0;
    for (TWRCDUButton *key : keys) {
        if (std::abs(key->geometry().center().y() - y) <= halfPitch)
            return key;
    }
    return nullptr;
}

} // namespace

void TWRCDUCockpitControls::attach(TWRCDU *panel)
{
    new TWRCDUCockpitControls(panel);
}

TWRCDUCockpitControls::TWRCDUCockpitControls(TWRCDU *panel)
    : QObject(panel)
    , m_panel(panel)
{
    for (const QRectF &slot : brightnessSlots)
        panel->addSubview(new BrightnessSlot(panel->frameFromTop(slot)));
    m_nightShade = new NightShade(panel->bounds(), panel->screen()->geometry());
    panel->addSubview(m_nightShade);
    panel->screen()->installEventFilter(this);
    connect(TWRCDUDisplaySettings::shared(), &TWRCDUDisplaySettings::changed, this,
        &TWRCDUCockpitControls::apply);
    apply();
}

void TWRCDUCockpitControls::apply()
{
    const TWRCDUDisplaySettings &settings = *TWRCDUDisplaySettings::shared();
    m_panel->screen()->setBrightness(settings.screenBrightness());
    m_nightShade->setVisible(settings.night());
}

TWRCDUButton *TWRCDUCockpitControls::lineKeyAt(const TWRCDU &panel, const QPointF &pointOnScreen)
{
    const TWRCDUScreen &screen = *panel.screen();
    const qreal y = screen.mapTo(&panel, pointOnScreen).y();
    const bool leftHalf = pointOnScreen.x() < screen.width() / 2.0;
    return nearestKey(leftHalf ? panel.leftButtons() : panel.rightButtons(), y);
}

bool TWRCDUCockpitControls::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress
        || !TWRCDUDisplaySettings::shared()->screenLineKeys())
        return QObject::eventFilter(watched, event);
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
        return false;
    if (TWRCDUButton *key = lineKeyAt(*m_panel, press->position())) {
        key->click();
        return true;
    }
    return false;
}
