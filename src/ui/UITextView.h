#pragma once

#include "ui/UIFramed.h"

#include <QTextEdit>

// A text view with a frame.
class UITextView : public UIFramed<QTextEdit> {
    Q_OBJECT

public:
    explicit UITextView(const QRectF &frame = {}, QWidget *parent = nullptr);

    // Replaces the whole text.
    void setText(const QString &text) { setPlainText(text); }
};
