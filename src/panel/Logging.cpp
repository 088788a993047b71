/*
 * Declares the panel's logging category, with warnings and more severe messages enabled by
 * default.
 */
#include "panel/Logging.h"

Q_LOGGING_CATEGORY(rcduPanel, "rcdu.panel", QtWarningMsg)
