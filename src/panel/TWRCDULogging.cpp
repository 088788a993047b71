/*
 * Defines the panel logging category, "rcdu.panel", with warnings as its default threshold.
 */
#include "TWRCDULogging.h"

Q_LOGGING_CATEGORY(lcPanel, "rcdu.panel", QtWarningMsg)
