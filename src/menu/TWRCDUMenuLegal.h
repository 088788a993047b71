#pragma once

#include <QString>

class TWRCDUScreen;
class UIScrollView;
class UITextView;

// The legal page: the licence text, read-only and scrolled over the screen, leaving the
// scratchpad band at the bottom uncovered. Its views are made the first time it is shown and
// then only shown and hidden; the screen owns them.
class TWRCDUMenuLegal {
public:
    void show(TWRCDUScreen &screen);
    void hide();

    UIScrollView *scrollView() const { return m_scrollView; }
    UITextView *textView() const { return m_textView; }
    QString text() const { return m_text; }

private:
    void createViews(TWRCDUScreen &screen);

    UITextView *m_textView = nullptr;
    QString m_text;
    UIScrollView *m_scrollView = nullptr;
};
