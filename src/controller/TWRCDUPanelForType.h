#pragma once

#include <cstdint>

struct TWRCDUPanelClass;

// The panel class that shows the FMC of a type code; the base panel for a code it does not know.
// Code 0 stands for the menu FMC, which the controller puts up itself.
const TWRCDUPanelClass &twrcdu_panel_class_for_type(uint32_t fmcType);
