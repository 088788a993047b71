#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class TWRCDUAPPM;
class UIImageView;

// The menu FMC's BROWSER CDU page: whether the browser CDU is served, where (address and
// port), the pairing code, how many browsers are connected, and a QR code of the page's address
// with the code, so a tablet's camera opens it paired. LSK 1L switches serving on and off.
class TWRCDUBrowserPage : public QObject {
    Q_OBJECT

public:
    explicit TWRCDUBrowserPage(TWRCDUAPPM &menu);

    // Draws the page onto the cleared screen.
    void show();
    // Draws it again when what it shows has changed; the menu's tick calls it.
    void refresh();
    // Takes the QR code away when another page comes.
    void hide();

    // The key's action: serving on or off.
    Q_INVOKABLE void toggleServing(const QVariant &sender = {});

private:
    // What the page shows, as one text, to see whether it changed.
    QString summary() const;
    void showQRCode(const QString &text);

    TWRCDUAPPM &m_menu;
    QString m_shown;
    UIImageView *m_qrView = nullptr;
};
