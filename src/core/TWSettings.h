#pragma once

#include <QString>
#include <QVariant>

// Writes one remembered setting through to the application's settings at once, as every choice
// the application remembers is. False when the settings could not be written; the caller logs
// that in its own layer's category.
bool twapp_store_setting(const QString &key, const QVariant &value);
