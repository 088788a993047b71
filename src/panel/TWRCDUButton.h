#pragma once

#include "panel/TWAPPButton.h"

#include <QPixmap>

class UILabel;

// A CDU key whose printed label comes from its tag: one word on one line, two words on two
// lines ("INIT REF"); the compass letters N, S, E and W framed; "====" as the first word makes
// a light bar (the EXEC key's); line-select keys ("LK0", "RK5") carry no label.
class TWRCDUButton : public TWAPPButton {
    Q_OBJECT

public:
    static TWRCDUButton *buttonWithTag(
        const QString &tag, const QPixmap &image, QWidget *parent = nullptr);

    // Rebuilds the labels and lays them out for the key's size.
    void setButtonTag(const QString &tag) override;
    // Moves the key and lays its labels out for the new size.
    void setFrame(const QRectF &frame) override;

    // Either may be null.
    UILabel *label1() const { return m_label1; }
    UILabel *label2() const { return m_label2; }

private:
    explicit TWRCDUButton(QWidget *parent)
        : TWAPPButton(parent)
    {
    }

    UILabel *makeLabel(const QString &text, bool framed, int fontSize);
    void layoutLabels();

    UILabel *m_label1 = nullptr;
    UILabel *m_label2 = nullptr;
};
