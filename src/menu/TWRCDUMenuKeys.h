#pragma once

class TWRCDU;

// The menu FMC's function keys: IDENT, MENU and PREV PAGE in the first column, LEGAL, SIMS and
// NEXT PAGE in the second, CALL and METAR in the second row, EXEC apart on the right.
namespace TWRCDUMenuKeys {

// Adds the keys to the panel, each calling the panel's page action of its name, and makes
// EXEC the panel's EXEC key.
void add(TWRCDU &panel);

} // namespace TWRCDUMenuKeys
