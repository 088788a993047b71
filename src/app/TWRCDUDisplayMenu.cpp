/*
 * Builds the Display menu as a view of the shared TWRCDUDisplaySettings. Each action calls one
 * setter on those settings. Whenever the settings emit changed, updateChecks re-reads every value
 * and re-ticks the toggles and the volume group. Because the ticks come only from the settings, a
 * change made anywhere else shows here as well.
 */
#include "app/TWRCDUDisplayMenu.h"

#include "panel/TWRCDUDisplaySettings.h"

#include <QActionGroup>

#include <cmath>

namespace {

// Dereferenced with no null check, so the shared settings must exist before the menu is built.
TWRCDUDisplaySettings &settings()
{
    return *TWRCDUDisplaySettings::shared();
}

} // namespace

TWRCDUDisplayMenu::TWRCDUDisplayMenu(QWidget *parent)
    : QMenu(QStringLiteral("Display"), parent)
{
    QAction *brighter = addAction(QStringLiteral("Brighter Screen"));
    brighter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    // One step per trigger; the settings decide the step size and the limits.
    connect(brighter, &QAction::triggered, this, [] { settings().stepScreenBrightness(1); });
    QAction *dimmer = addAction(QStringLiteral("Dimmer Screen"));
    dimmer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    connect(dimmer, &QAction::triggered, this, [] { settings().stepScreenBrightness(-1); });
    m_night = addToggle(QStringLiteral("Night Bezel"), [](bool on) { settings().setNight(on); });
    addSeparator();
    m_click = addToggle(QStringLiteral("Key Click"), [](bool on) { settings().setKeyClick(on); });
    addClickVolumes();
    addSeparator();
    m_screenLines = addToggle(QStringLiteral("Press Line-Select Keys on the Screen"),
        [](bool on) { settings().setScreenLineKeys(on); });

    connect(&settings(), &TWRCDUDisplaySettings::changed, this, &TWRCDUDisplayMenu::updateChecks);
    updateChecks();
}

// Takes a plain function pointer, so only captureless lambdas fit. The triggered signal's checked
// state arrives as the bool argument.
QAction *TWRCDUDisplayMenu::addToggle(const QString &title, void (*set)(bool))
{
    QAction *action = addAction(title);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, set);
    return action;
}

void TWRCDUDisplayMenu::addClickVolumes()
{
    QMenu *volumes = addMenu(QStringLiteral("Key Click Volume"));
    // A QActionGroup is exclusive by default, so at most one volume is ticked.
    m_volumes = new QActionGroup(this);
    for (const int percent : clickVolumes) {
        // For 25 the label reads "25 %"; the data keeps the integer 25, and a trigger stores 25 /
        // 100.0 = 0.25.
        QAction *action = volumes->addAction(QStringLiteral("%1 %").arg(percent));
        action->setCheckable(true);
        action->setData(percent);
        m_volumes->addAction(action);
        connect(action, &QAction::triggered, this,
            [percent] { settings().setKeyClickVolume(percent / 100.0); });
    }
}

void TWRCDUDisplayMenu::updateChecks()
{
    m_night->setChecked(settings().night());
    m_click->setChecked(settings().keyClick());
    m_screenLines->setChecked(settings().screenLineKeys());
    // Rounded back to whole per cent, so 0.75 gives 75 and ticks "75 %". A stored 0.6 gives 60,
    // which matches no entry, so nothing is ticked.
    const int percent = int(std::lround(settings().keyClickVolume() * 100.0));
    for (QAction *action : m_volumes->actions())
        action->setChecked(action->data().toInt() == percent);
}
