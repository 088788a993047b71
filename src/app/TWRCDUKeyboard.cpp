/*
 * Turns computer key presses into clicks on the on-screen panel's keys through an application-wide
 * event filter. A table built at compile time pairs each Qt key with a panel key code, and one
 * entry also carries a tag. bindingFor looks an event up in that table, and keyOf finds the
 * panel's button by code, then by tag. The filter acts only on events for widgets inside the
 * watched window. It claims ShortcutOverride for mapped keys so the window's shortcuts lose, then
 * clicks the button on the KeyPress that follows.
 */
#include "app/TWRCDUKeyboard.h"

#include "app/Logging.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <array>

namespace {

constexpr uint8_t firstDigitCode = 0x40;
constexpr uint8_t firstLetterCode = 0x60;
constexpr uint8_t firstLeftKeyCode = 0x21;
constexpr uint8_t firstRightKeyCode = 0x31;

// 60 slots: 10 digits, 26 letters, 6 rows of two line-select keys and 12 others, and every slot is
// filled. Codes run on from a base: Qt::Key_C is Key_A + 2, so 0x60 + 2 = 0x62; F8 is Key_F7 + 1,
// so 0x31 + 1 = 0x32.
constexpr std::array<TWRCDUKeyboard::Binding, 10 + 26 + 12 + 12> makeBindings()
{
    std::array<TWRCDUKeyboard::Binding, 10 + 26 + 12 + 12> table {};
    std::size_t next = 0;
    for (int digit = 0; digit < 10; ++digit)
        table[next++] = {Qt::Key_0 + digit, uint8_t(firstDigitCode + digit), nullptr};
    for (int letter = 0; letter < 26; ++letter)
        table[next++] = {Qt::Key_A + letter, uint8_t(firstLetterCode + letter), nullptr};
    // Left and right keys alternate per row: F1 then F7 for the top row, down to F6 and F12.
    for (int row = 0; row < 6; ++row) {
        table[next++] = {Qt::Key_F1 + row, uint8_t(firstLeftKeyCode + row), nullptr};
        table[next++] = {Qt::Key_F7 + row, uint8_t(firstRightKeyCode + row), nullptr};
    }
    // Minus and Plus share one code, as do Return and Enter. Home is the only entry with a tag
    // fallback.
    const TWRCDUKeyboard::Binding others[] = {
        {Qt::Key_Period, 0x4A, nullptr},
        {Qt::Key_Slash, 0x7C, nullptr},
        {Qt::Key_Space, 0x7A, nullptr},
        {Qt::Key_Minus, 0x4B, nullptr},
        {Qt::Key_Plus, 0x4B, nullptr},
        {Qt::Key_Backspace, 0x7D, nullptr},
        {Qt::Key_Delete, 0x7B, nullptr},
        {Qt::Key_Return, 0x5F, nullptr},
        {Qt::Key_Enter, 0x5F, nullptr},
        {Qt::Key_PageUp, 0x54, nullptr},
        {Qt::Key_PageDown, 0x55, nullptr},
        {Qt::Key_Home, 0x52, "MENU"},
    };
    for (const auto &binding : others)
        table[next++] = binding;
    return table;
}

// Built once at compile time; bindings() and bindingFor both read this table.
constexpr auto bindingTable = makeBindings();

} // namespace

std::span<const TWRCDUKeyboard::Binding> TWRCDUKeyboard::bindings()
{
    return bindingTable;
}

std::optional<TWRCDUKeyboard::Binding> TWRCDUKeyboard::bindingFor(const QKeyEvent &event)
{
    // Shift is part of typing ("+", "/" on many layouts); the keypad counts as the keys.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    // Linear search in table order. Each Qt key appears once, so the first match is the only one.
    for (const Binding &binding : bindingTable) {
        if (binding.qtKey == event.key())
            return binding;
    }
    return std::nullopt;
}

TWRCDUButton *TWRCDUKeyboard::keyOf(const TWRCDU &panel, const Binding &binding)
{
    // The key code is tried first; the tag is tried only when no button answers to that code.
    if (TWRCDUButton *key = panel.buttonWithKeyCode(binding.keyCode))
        return key;
    return binding.tag ? panel.buttonWithTag(QString::fromLatin1(binding.tag)) : nullptr;
}

TWRCDUKeyboard::TWRCDUKeyboard(QWidget *window, std::function<TWRCDU *()> panel, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_panel(std::move(panel))
{
    // A filter on the application sees events for every object, which is why isForWindow narrows
    // them down.
    qApp->installEventFilter(this);
}

void TWRCDUKeyboard::setEnabled(bool enabled)
{
    // No signal for an unchanged value, so listeners such as the View menu's re-ticking run only
    // on real changes.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

bool TWRCDUKeyboard::isForWindow(QObject *watched) const
{
    // Key events reach the window's focus widget; the window's own QWindow and any popup menu
    // are left alone.
    const auto *widget = qobject_cast<QWidget *>(watched);
    // m_window is a QPointer, so it becomes null once the window is destroyed, and then no event
    // matches.
    return widget && m_window && widget->window() == m_window;
}

bool TWRCDUKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // When disabled, for other event types, or for other windows, the event goes on untouched.
    if (!m_enabled || (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        || !isForWindow(watched))
        return false;
    const auto &keyEvent = static_cast<const QKeyEvent &>(*event);
    const std::optional<Binding> binding = bindingFor(keyEvent);
    if (!binding)
        return false;
    // Accepting ShortcutOverride makes Qt deliver the key as a press instead of firing a shortcut,
    // so F11 reaches the panel.
    if (type == QEvent::ShortcutOverride) {
        // Claimed, so that no shortcut of the window takes it; the press follows.
        event->accept();
        return true;
    }
    // Consumed, not passed on, so a held key neither repeats on the panel nor types into a focused
    // widget.
    if (keyEvent.isAutoRepeat())
        return true;
    TWRCDU *panel = m_panel ? m_panel() : nullptr;
    TWRCDUButton *key = panel ? keyOf(*panel, *binding) : nullptr;
    // A mapped key with no button on this panel is still consumed, so it never triggers anything
    // else.
    if (!key) {
        qCDebug(rcduApp, "no key with code 0x%02x on this panel", binding->keyCode);
        return true;
    }
    // The mouse's path: click, dim and the key's action on the next pass of the event loop.
    key->click();
    return true;
}
