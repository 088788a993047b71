#include "panel/TWRCDUDisplaySettings.h"

#include "core/TWSettings.h"
#include "panel/Logging.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include <algorithm>

namespace {

const QString brightnessKey = QStringLiteral("TWRCDUScreenBrightness");
const QString nightKey = QStringLiteral("TWRCDUNightBezel");
const QString keyClickKey = QStringLiteral("TWRCDUKeyClick");
const QString keyClickVolumeKey = QStringLiteral("TWRCDUKeyClickVolume");
const QString screenLineKeysKey = QStringLiteral("TWRCDUScreenLineKeys");

double clampedBrightness(double brightness)
{
    return std::clamp(brightness, TWRCDUDisplaySettings::minimumBrightness, 1.0);
}

// A stored number, or the fallback when none is stored or the text is no number.
double storedNumber(const QSettings &settings, const QString &key, double fallback)
{
    bool isNumber = false;
    const double value = settings.value(key).toDouble(&isNumber);
    return isNumber ? value : fallback;
}

} // namespace

TWRCDUDisplaySettings *TWRCDUDisplaySettings::shared()
{
    // Owned by the application, so it goes before Qt does.
    static TWRCDUDisplaySettings *settings
        = new TWRCDUDisplaySettings(QCoreApplication::instance());
    return settings;
}

TWRCDUDisplaySettings::TWRCDUDisplaySettings(QObject *parent)
    : QObject(parent)
{
    reload();
}

void TWRCDUDisplaySettings::reload()
{
    const QSettings settings;
    m_screenBrightness = clampedBrightness(storedNumber(settings, brightnessKey, 1.0));
    m_night = settings.value(nightKey, false).toBool();
    m_keyClick = settings.value(keyClickKey, true).toBool();
    m_keyClickVolume = std::clamp(storedNumber(settings, keyClickVolumeKey, 1.0), 0.0, 1.0);
    m_screenLineKeys = settings.value(screenLineKeysKey, true).toBool();
    emit changed();
}

void TWRCDUDisplaySettings::setScreenBrightness(double brightness)
{
    brightness = clampedBrightness(brightness);
    if (brightness == m_screenBrightness)
        return;
    m_screenBrightness = brightness;
    store(brightnessKey, brightness);
}

void TWRCDUDisplaySettings::stepScreenBrightness(int steps)
{
    setScreenBrightness(m_screenBrightness + steps * brightnessStep);
}

void TWRCDUDisplaySettings::setNight(bool night)
{
    if (night == m_night)
        return;
    m_night = night;
    store(nightKey, night);
}

void TWRCDUDisplaySettings::setKeyClick(bool on)
{
    if (on == m_keyClick)
        return;
    m_keyClick = on;
    store(keyClickKey, on);
}

void TWRCDUDisplaySettings::setKeyClickVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == m_keyClickVolume)
        return;
    m_keyClickVolume = volume;
    store(keyClickVolumeKey, volume);
}

void TWRCDUDisplaySettings::setScreenLineKeys(bool on)
{
    if (on == m_screenLineKeys)
        return;
    m_screenLineKeys = on;
    store(screenLineKeysKey, on);
}

void TWRCDUDisplaySettings::store(const QString &key, const QVariant &value)
{
    if (!twapp_store_setting(key, value))
        qCWarning(rcduPanel) << "could not store" << key << "in" << QSettings().fileName();
    emit changed();
}
