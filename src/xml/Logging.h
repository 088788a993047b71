#pragma once

#include <QLoggingCategory>

// What goes wrong at run time in this layer: warnings on, debug lines off unless enabled
// (QT_LOGGING_RULES="rcdu.*.debug=true").
Q_DECLARE_LOGGING_CATEGORY(rcduXml) // "rcdu.xml"
