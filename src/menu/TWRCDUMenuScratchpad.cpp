/*
 * Keeps the scratchpad, the panel's last screen row, in step with a cursor column and a flag that
 * says whether the row holds the bus problem instead of typing. Keys arrive through keyPressed,
 * which types, deletes or clears. Each edit first removes the problem line or refuses to touch it.
 * Delete and clear end with showBusProblemIfEmpty, so the problem returns whenever the cursor is
 * back at column 0. pageCleared only resets this state, because the screen itself was already
 * wiped.
 */
#include "menu/TWRCDUMenuScratchpad.h"

#include "menu/Logging.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUScreen.h"

namespace {

// The character a keypad key types, or 0 for a key that does not type.
char typedCharacter(uint8_t key)
{
    // Codes 0x40 to 0x49 are the digits in order, so 0x43 gives '3'. Codes 0x60 to 0x79 are the
    // letters, so 0x65 gives 'F'.
    if (key >= 0x40 && key <= 0x49)
        return static_cast<char>('0' + (key - 0x40));
    if (key >= 0x60 && key <= 0x79)
        return static_cast<char>('A' + (key - 0x60));
    switch (key) {
    case 0x4A:
        return '.';
    case 0x4B:
        return '-';
    case 0x7A:
        return ' ';
    case 0x7C:
        return '/';
    default:
        return 0;
    }
}

constexpr uint8_t keyDelete = 0x7B;
constexpr uint8_t keyClear = 0x7D;

} // namespace

qint64 TWRCDUMenuScratchpad::row() const
{
    return m_panel.numberOfScreenRows() - 1;
}

std::optional<QString> TWRCDUMenuScratchpad::text() const
{
    if (m_busProblemShown)
        return std::nullopt;
    return m_panel.screen()->textAtRow(static_cast<uint8_t>(row()));
}

void TWRCDUMenuScratchpad::keyPressed(uint8_t key)
{
    if (key == keyDelete)
        deleteCharacter();
    else if (key == keyClear)
        clear();
    else if (const char character = typedCharacter(key))
        typeCharacter(character);
}

void TWRCDUMenuScratchpad::typeCharacter(char character)
{
    removeBusProblemLine();
    TWRCDUScreen *screen = m_panel.screen();
    // A full row swallows further characters: the cursor stops one past the last column and
    // nothing more is written.
    if (m_cursorPosition < 0 || m_cursorPosition >= screen->numberOfCols())
        return;
    screen->setCharacter(
        character, static_cast<uint8_t>(row()), static_cast<uint8_t>(m_cursorPosition));
    ++m_cursorPosition;
}

void TWRCDUMenuScratchpad::deleteCharacter()
{
    // The problem line is no typing to delete.
    if (m_busProblemShown)
        return;
    // At column 0 the cursor stays put and column 0 is blanked again, after which the problem line
    // may take the empty row.
    if (m_cursorPosition > 0)
        --m_cursorPosition;
    TWRCDUScreen *screen = m_panel.screen();
    if (m_cursorPosition < screen->numberOfCols())
        screen->setCharacter(
            ' ', static_cast<uint8_t>(row()), static_cast<uint8_t>(m_cursorPosition));
    showBusProblemIfEmpty();
}

void TWRCDUMenuScratchpad::clear()
{
    removeBusProblemLine();
    m_panel.screen()->clearLine(row());
    m_cursorPosition = 0;
    showBusProblemIfEmpty();
}

void TWRCDUMenuScratchpad::pageCleared()
{
    m_cursorPosition = 0;
    m_busProblemShown = false;
}

void TWRCDUMenuScratchpad::setBusProblem(const QString &text)
{
    if (text == m_busProblem)
        return;
    // Whoever found the problem has logged it; this only says what the screen shows.
    if (!text.isEmpty())
        qCDebug(rcduMenu) << "bus problem shown:" << text;
    removeBusProblemLine();
    m_busProblem = text;
    showBusProblemIfEmpty();
}

void TWRCDUMenuScratchpad::showBusProblemIfEmpty()
{
    // While typing is in progress (cursor not at 0) the problem stays hidden until the row is
    // emptied.
    if (m_busProblem.isEmpty() || m_busProblemShown || m_cursorPosition != 0)
        return;
    TWRCDUScreen *screen = m_panel.screen();
    screen->clearLine(row());
    screen->setLeftLine(row(), m_busProblem.toLatin1().constData());
    screen->setLineColour(row(), TWAPPColour::orangeColour());
    m_busProblemShown = true;
}

void TWRCDUMenuScratchpad::removeBusProblemLine()
{
    if (!m_busProblemShown)
        return;
    TWRCDUScreen *screen = m_panel.screen();
    screen->clearLine(row());
    // The problem line turned the row orange, and without this reset new typing would keep that
    // colour.
    screen->setLineColour(row(), QColor(Qt::white));
    m_busProblemShown = false;
}
