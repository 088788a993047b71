#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class TWRCDU;

// The menu FMC's scratchpad, the last screen row: the keypad types into it, DEL and CLR edit it,
// and while nothing is typed it shows a problem with the bus in orange. The page actions read
// what was typed.
class TWRCDUMenuScratchpad {
public:
    explicit TWRCDUMenuScratchpad(const TWRCDU &panel)
        : m_panel(panel)
    {
    }

    // The next column to type into.
    qint64 cursorPosition() const { return m_cursorPosition; }
    // What was typed; none while the row shows the bus problem.
    std::optional<QString> text() const;

    // Acts on a keypad key's code: types its character, deletes or clears; other keys do
    // nothing.
    void keyPressed(uint8_t key);

    // The screen was cleared for a new page: nothing typed, no problem shown.
    void pageCleared();
    void showBusProblemIfEmpty();

    // The empty text means none.
    void setBusProblem(const QString &text);
    QString busProblem() const { return m_busProblem; }

private:
    qint64 row() const;
    void typeCharacter(char character);
    void deleteCharacter();
    void clear();
    void removeBusProblemLine();

    const TWRCDU &m_panel;
    qint64 m_cursorPosition = 0;
    QString m_busProblem;
    bool m_busProblemShown = false;
};
