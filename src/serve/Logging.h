#pragma once

#include <QLoggingCategory>

// What goes wrong at run time in this layer: warnings on, debug lines off unless enabled
// (QT_LOGGING_RULES="rcdu.*.debug=true"). The pairing code is an info line, for whoever runs the
// application without seeing its window.
Q_DECLARE_LOGGING_CATEGORY(rcduServe) // "rcdu.serve"
