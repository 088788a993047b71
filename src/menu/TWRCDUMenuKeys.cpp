/*
 * Adds the menu FMC's function keys to the panel from a fixed table, then finds eight of them
 * again by label and gives each the name of the page action it calls. The EXEC key that the table
 * makes becomes the panel's EXEC key.
 */
#include "menu/TWRCDUMenuKeys.h"

#include "panel/TWRCDU.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUFunctionKeys.h"

#include <QString>

using TWRCDUFunctionKeys::Key;

namespace {

constexpr uint32_t midPrevPage = 0x21001F54;
constexpr uint32_t midNextPage = 0x21001F55;
constexpr uint32_t midExec = 0x21001F5F;

// Labels here must match the tags looked up below, since each key is found again by its label.
const TWRCDUFunctionKeys::KeySet menuKeys = {{
    Key {"IDENT", 0},
    Key {"MENU", 0},
    std::nullopt,
    Key {"PREV PAGE", midPrevPage},
    Key {"LEGAL", 0},
    Key {"SIMS", 0},
    std::nullopt,
    Key {"NEXT PAGE", midNextPage},
    std::nullopt,
    Key {"CALL", 0},
    std::nullopt,
    Key {"METAR", 0},
    std::nullopt,
    std::nullopt,
    Key {"==== EXEC", midExec},
}};

} // namespace

TWRCDUMenuKeys TWRCDUMenuKeys::add(TWRCDU &panel)
{
    panel.setExecButton(TWRCDUFunctionKeys::add(panel, menuKeys));
    // A key not found is returned as null and gets no action.
    const auto actionKey = [&panel](const char *tag, const char *action) {
        TWRCDUButton *key = panel.buttonWithTag(QString::fromLatin1(tag));
        if (key)
            key->setButtonSelector(action);
        return key;
    };
    TWRCDUMenuKeys keys;
    keys.ident = actionKey("IDENT", "selectIdent");
    keys.menu = actionKey("MENU", "selectMenu");
    keys.prev = actionKey("PREV PAGE", "previousPage");
    keys.legal = actionKey("LEGAL", "selectLegal");
    keys.list = actionKey("SIMS", "selectList");
    keys.next = actionKey("NEXT PAGE", "nextPage");
    keys.call = actionKey("CALL", "selectCall");
    keys.metar = actionKey("METAR", "selectMETAR");
    return keys;
}
