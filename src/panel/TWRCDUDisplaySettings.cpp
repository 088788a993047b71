/*
 * Holds the CDU display settings as one process-wide object backed by QSettings. reload reads
 * every value with its default and range, then emits changed. Each setter goes through change,
 * which ignores a value already held, writes the new one through and emits changed.
 */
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
    // 0.1 becomes 0.2 and 1.5 becomes 1.0, for stored values on reload as well as for setters.
    return std::clamp(brightness, TWRCDUDisplaySettings::minimumBrightness, 1.0);
}

// A stored number, or the fallback when none is stored or the text is no number.
double storedNumber(const QSettings &settings, const QString &key, double fallback)
{
    bool isNumber = false;
    const double value = settings.value(key).toDouble(&isNumber);
    // A missing key or text such as "abc" converts with isNumber false, so the fallback is used.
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
    // Emitted whether or not any value differed, so every listener applies the values just read.
    emit changed();
}

void TWRCDUDisplaySettings::setScreenBrightness(double brightness)
{
    change(m_screenBrightness, clampedBrightness(brightness), brightnessKey);
}

void TWRCDUDisplaySettings::stepScreenBrightness(int steps)
{
    // At 0.3, three steps down give 0.15, which clamps to 0.2.
    setScreenBrightness(m_screenBrightness + steps * brightnessStep);
}

void TWRCDUDisplaySettings::setNight(bool night)
{
    change(m_night, night, nightKey);
}

void TWRCDUDisplaySettings::setKeyClick(bool on)
{
    change(m_keyClick, on, keyClickKey);
}

void TWRCDUDisplaySettings::setKeyClickVolume(double volume)
{
    change(m_keyClickVolume, std::clamp(volume, 0.0, 1.0), keyClickVolumeKey);
}

void TWRCDUDisplaySettings::setScreenLineKeys(bool on)
{
    change(m_screenLineKeys, on, screenLineKeysKey);
}

template<class Value>
void TWRCDUDisplaySettings::change(Value &field, Value value, const QString &key)
{
    // Values are compared after clamping, so asking for 0.1 while already at 0.2 writes and
    // signals nothing.
    if (value == field)
        return;
    field = value;
    // A failed write keeps the new value in memory and still signals; it only logs a warning.
    if (!twapp_store_setting(key, value))
        qCWarning(rcduPanel) << "could not store" << key << "in" << QSettings().fileName();
    emit changed();
}
