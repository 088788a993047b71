#include "menu/TWRCDUMenuLegal.h"

#include "menu/Logging.h"
#include "panel/TWRCDUScreen.h"
#include "ui/TWFonts.h"
#include "ui/TWScroller.h"
#include "ui/UIScrollView.h"
#include "ui/UITextView.h"

#include <QFile>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The legal text leaves the scratchpad band at the bottom of the screen uncovered.
constexpr qreal scratchpadBand = 22.5;
constexpr int fontSize = 16;

} // namespace

void TWRCDUMenuLegal::show(TWRCDUScreen &screen)
{
    if (!m_scrollView)
        createViews(screen);
    m_scrollView->show();
    m_textView->show();
}

void TWRCDUMenuLegal::createViews(TWRCDUScreen &screen)
{
    QFile file(QStringLiteral(":/LICENSE.txt"));
    if (file.open(QIODevice::ReadOnly))
        m_text = QString::fromUtf8(file.readAll());
    else
        qCWarning(rcduMenu) << "no legal text:" << file.errorString();

    const QRectF screenFrame = screen.frame();
    const QRectF area(
        0.0, scratchpadBand, screenFrame.width(), screenFrame.height() - scratchpadBand);
    m_scrollView = new UIScrollView(area);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollView->setVerticalScroller(new TWScroller);
    m_scrollView->viewport()->setAutoFillBackground(false);

    // The text view is read-only and never takes the focus, so it can never be edited.
    m_textView = new UITextView;
    m_textView->setReadOnly(true);
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setFont(twapp_font(QStringLiteral("SourceCodePro-Light"), fontSize));
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    m_textView->setPalette(palette);
    m_textView->setText(m_text);

    // The scroll view scrolls the text view, which is as tall as its text at the width left
    // beside the scroller.
    const qreal scrollerWidth = m_scrollView->verticalScrollBar()->sizeHint().width();
    QTextDocument *document = m_textView->document();
    document->setTextWidth(area.width());
    if (document->size().height() > area.height())
        document->setTextWidth(area.width() - scrollerWidth);
    const int textHeight = static_cast<int>(std::ceil(document->size().height()));
    m_textView->resize(static_cast<int>(document->textWidth()),
        std::max(textHeight, static_cast<int>(area.height())));
    m_scrollView->setWidget(m_textView);
    screen.addSubview(m_scrollView);
}

void TWRCDUMenuLegal::hide()
{
    if (!m_scrollView)
        return;
    m_scrollView->hide();
    m_textView->hide();
}
