/*
 * Defines the serve layer's category; only warnings and above by default.
 */
#include "serve/Logging.h"

Q_LOGGING_CATEGORY(rcduServe, "rcdu.serve", QtWarningMsg)
