#pragma once

#include <QMenu>

class QAction;
class QActionGroup;

// The Display menu: the screen's brightness (Ctrl+] brighter, Ctrl+[ dimmer), the night bezel,
// the key click and its volume, and key presses from the screen lines. Every entry changes the
// shared display settings and follows them, so a change made on the bezel shows here too.
class TWRCDUDisplayMenu : public QMenu {
    Q_OBJECT

public:
    // The click volumes offered, in per cent of the usual click.
    static constexpr int clickVolumes[] = {25, 50, 75, 100};

    explicit TWRCDUDisplayMenu(QWidget *parent = nullptr);

private:
    QAction *addToggle(const QString &title, void (*set)(bool));
    void addClickVolumes();
    void updateChecks();

    QAction *m_night = nullptr;
    QAction *m_click = nullptr;
    QAction *m_screenLines = nullptr;
    QActionGroup *m_volumes = nullptr;
};
