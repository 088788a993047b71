#pragma once

#include <QLoggingCategory>

// "rcdu.controller": warnings on, debug lines off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(rcduController)
