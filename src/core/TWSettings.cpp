/*
 * Writes a setting through a fresh QSettings and syncs it, so status() reflects this write.
 */
#include "core/TWSettings.h"

#include <QSettings>

bool twapp_store_setting(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
