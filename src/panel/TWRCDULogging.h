#pragma once

#include <QLoggingCategory>

// What goes wrong at run time in the panel layer: warnings on, debug off unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcPanel)
