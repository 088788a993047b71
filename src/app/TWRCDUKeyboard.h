#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QKeyEvent;
class QWidget;
class TWRCDU;
class TWRCDUButton;

// The computer keyboard as the CDU's keys: letters, digits, ".", "/", space (SP), "-" and "+"
// (+/-), Backspace (CLR), Delete (DEL), Enter (EXEC), F1 to F6 and F7 to F12 (the left and right
// line-select keys, top to bottom), Page Up and Page Down (PREV and NEXT PAGE) and Home (MENU).
// A key press clicks the panel's key exactly as the mouse does; a key the panel on screen lacks
// does nothing, and a held key does not repeat, as a real CDU key does not. While it is on, the
// mapped keys win over the window's own shortcuts (F11 presses 5R, not fullscreen).
class TWRCDUKeyboard : public QObject {
    Q_OBJECT

public:
    struct Binding {
        int qtKey;
        uint8_t keyCode;
        // The key found by its tag where the panel's key sends no MID of its own (the menu
        // FMC's MENU key); null for none.
        const char *tag;
    };

    // Every key the keyboard presses.
    static std::span<const Binding> bindings();
    // The binding of a key event; none for keys with Ctrl, Alt or Meta and for unmapped keys.
    static std::optional<Binding> bindingFor(const QKeyEvent &event);
    // The panel's key for a binding; null when the panel lacks it.
    static TWRCDUButton *keyOf(const TWRCDU &panel, const Binding &binding);

    // Watches the key events of `window`; `panel` answers the panel on screen.
    TWRCDUKeyboard(QWidget *window, std::function<TWRCDU *()> panel, QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void enabledChanged(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isForWindow(QObject *watched) const;

    QPointer<QWidget> m_window;
    std::function<TWRCDU *()> m_panel;
    bool m_enabled = true;
};
