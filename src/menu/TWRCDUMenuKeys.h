#pragma once

class TWRCDU;
class TWRCDUButton;

// The menu FMC's function keys: IDENT, MENU and PREV PAGE in the first column, LEGAL, SIMS and
// NEXT PAGE in the second, CALL and METAR in the second row, EXEC apart on the right.
struct TWRCDUMenuKeys {
    TWRCDUButton *ident = nullptr;
    TWRCDUButton *menu = nullptr;
    TWRCDUButton *prev = nullptr;
    TWRCDUButton *legal = nullptr;
    TWRCDUButton *list = nullptr;
    TWRCDUButton *next = nullptr;
    TWRCDUButton *call = nullptr;
    TWRCDUButton *metar = nullptr;

    // Adds the keys to the panel, each calling the panel's page action of its name, and makes
    // EXEC the panel's EXEC key.
    static TWRCDUMenuKeys add(TWRCDU &panel);
};
