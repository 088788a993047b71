/*
 * Lights the message and EXEC lamps and arms a one-shot timer that calls `finished`; the timer is
 * made once and owned by the panel.
 */
#include "menu/TWRCDUMenuLampTest.h"

#include "panel/TWRCDU.h"
#include "panel/TWRCDUSMSGView.h"

#include <QTimer>

void TWRCDUMenuLampTest::start(TWRCDU &panel, const std::function<void()> &finished)
{
    setLamps(panel, true);
    // Only the first start connects `finished`; later starts restart the timer and keep that first
    // callback.
    if (!m_timer) {
        m_timer = new QTimer(&panel);
        m_timer->setSingleShot(true);
        m_timer->setInterval(durationMs);
        QObject::connect(m_timer, &QTimer::timeout, &panel, finished);
    }
    m_timer->start();
}

void TWRCDUMenuLampTest::setLamps(TWRCDU &panel, bool on)
{
    for (TWRCDUSMSGView *light :
        {panel.msgLeftUp(), panel.msgLeftDown(), panel.msgRightUp(), panel.msgRightDown()})
        light->setVisible(on);
    panel.setExecLight(on);
}
