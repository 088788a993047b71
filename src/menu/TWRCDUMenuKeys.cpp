#include "menu/TWRCDUMenuKeys.h"

#include "panel/TWRCDU.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUFunctionKeys.h"
#include "panel/TWRCDUKeyCodes.h"

#include <QString>

using TWRCDUFunctionKeys::Key;

namespace {

namespace key = TWRCDUKeyCode;

const TWRCDUFunctionKeys::KeySet menuKeys = {{
    Key {"IDENT", 0},
    Key {"MENU", 0},
    std::nullopt,
    Key {"PREV PAGE", key::mid(key::prevPage)},
    Key {"LEGAL", 0},
    Key {"SIMS", 0},
    std::nullopt,
    Key {"NEXT PAGE", key::mid(key::nextPage)},
    std::nullopt,
    Key {"CALL", 0},
    std::nullopt,
    Key {"METAR", 0},
    std::nullopt,
    std::nullopt,
    Key {"==== EXEC", key::mid(key::exec)},
}};

// The function keys' page actions, by tag.
constexpr struct {
    const char *tag;
    const char *action;
} actions[] = {
    {"IDENT", "selectIdent"},
    {"MENU", "selectMenu"},
    {"PREV PAGE", "previousPage"},
    {"LEGAL", "selectLegal"},
    {"SIMS", "selectList"},
    {"NEXT PAGE", "nextPage"},
    {"CALL", "selectCall"},
    {"METAR", "selectMETAR"},
};

} // namespace

void TWRCDUMenuKeys::add(TWRCDU &panel)
{
    panel.setExecButton(TWRCDUFunctionKeys::add(panel, menuKeys));
    for (const auto &[tag, action] : actions) {
        if (TWRCDUButton *key = panel.buttonWithTag(QString::fromLatin1(tag)))
            key->setButtonSelector(action);
    }
}
