/*
 * Wraps QTextEdit so it is placed by a frame given at construction.
 */
#include "ui/UITextView.h"

UITextView::UITextView(const QRectF &frame, QWidget *parent)
    : UIFramed<QTextEdit>(parent)
{
    setFrame(frame);
}
