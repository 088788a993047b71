#include "web/Logging.h"

// Declares the web logging category with only warnings and above enabled by default.
Q_LOGGING_CATEGORY(rcduWeb, "rcdu.web", QtWarningMsg)
