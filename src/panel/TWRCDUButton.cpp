/*
 * Builds a CDU key's printed labels from its tag and keeps them placed for the key's size.
 * setButtonTag throws the old labels away, skips line-select tags, and turns up to the first two
 * words of the tag into labels through makeLabel. Both setButtonTag and setFrame end in
 * layoutLabels: a lone label fills the whole key, and two labels stack in the upper and lower
 * halves.
 */
#include "panel/TWRCDUButton.h"

#include "panel/TWRCDUSquareLabel.h"
#include "ui/TWFonts.h"

namespace {

const QString lightBar = QStringLiteral("====");
constexpr int singleCharacterFontSize = 15;
constexpr int wordFontSize = 11;
// Offsets inside the key, from its top edge.
constexpr double labelMargin = 10.5;
constexpr double lightBarInset = 18.75;
constexpr double lightBarBottomGap = 3.75;
constexpr double arrowRaise = 4.0;

bool isLineSelectTag(const QString &tag)
{
    // "LK" or "RK" followed by at least one more character, such as "LK0"; a bare "LK" is printed
    // as a word.
    return tag.size() >= 3
        && (tag.startsWith(QLatin1String("LK")) || tag.startsWith(QLatin1String("RK")));
}

bool isCompassTag(const QString &tag)
{
    return tag == QLatin1String("N") || tag == QLatin1String("S") || tag == QLatin1String("E")
        || tag == QLatin1String("W");
}

bool isArrow(const QString &text)
{
    return text == QStringLiteral("\u2190") || text == QStringLiteral("\u2192")
        || text == QStringLiteral("\u2191") || text == QStringLiteral("\u2193");
}

} // namespace

TWRCDUButton *TWRCDUButton::buttonWithTag(const QString &tag, const QPixmap &image, QWidget *parent)
{
    auto *key = new TWRCDUButton(parent);
    key->setBackgroundImage(image);
    key->setButtonTag(tag);
    return key;
}

void TWRCDUButton::setButtonTag(const QString &tag)
{
    // Deleting first makes a new tag replace the labels rather than add to them; nulling keeps
    // layoutLabels off freed labels when the tag gives no words.
    delete m_label1;
    delete m_label2;
    m_label1 = m_label2 = nullptr;
    TWAPPButton::setButtonTag(tag);
    if (isLineSelectTag(tag))
        return;
    const QStringList words = tag.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The size follows the length of the whole tag: "A" gets 15, "INIT REF" gets 11. An empty tag
    // splits into no words, so the key gets no label.
    const int fontSize = tag.size() < 2 ? singleCharacterFontSize : wordFontSize;
    if (!words.isEmpty())
        m_label1 = makeLabel(words[0], isCompassTag(tag), fontSize);
    if (words.size() > 1)
        m_label2 = makeLabel(words[1], false, fontSize);
    layoutLabels();
}

void TWRCDUButton::setFrame(const QRectF &frame)
{
    TWAPPButton::setFrame(frame);
    layoutLabels();
}

UILabel *TWRCDUButton::makeLabel(const QString &text, bool framed, int fontSize)
{
    UILabel *label = framed ? new TWRCDUSquareLabel(QRectF(), this) : new UILabel(QRectF(), this);
    // Clicks pass through the label to the key under it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setText(text);
    // The light bar's text stays invisible; its background is the light. Lit, the text takes the
    // light's colour too, so it must not spill past the bar.
    label->setTextColor(text == lightBar ? QColor(Qt::transparent) : QColor(Qt::white));
    label->setClipsText(text == lightBar);
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(twapp_font(QStringLiteral("SourceCodePro-Light"), fontSize));
    label->show();
    return label;
}

void TWRCDUButton::layoutLabels()
{
    if (!m_label1)
        return;
    const QSizeF size = frame().size();
    const double w = size.width();
    const double h = size.height();
    if (!m_label2) {
        const double raise = isArrow(m_label1->text()) ? arrowRaise : 0.0;
        // A negative top lifts arrow glyphs by 4 points within the key.
        m_label1->setFrame(QRectF(0.0, -raise, w, h));
        return;
    }
    // For a key 60 high, band is 30 - 10.5 = 19.5, so the first label spans y 10.5 to 30 and the
    // second 30 to 49.5; a light bar is also inset 18.75 on each side and 3.75 shorter.
    const double band = h * 0.5 - labelMargin;
    if (m_label1->text() == lightBar)
        m_label1->setFrame(
            QRectF(lightBarInset, labelMargin, w - 2 * lightBarInset, band - lightBarBottomGap));
    else
        m_label1->setFrame(QRectF(0.0, labelMargin, w, band));
    m_label2->setFrame(QRectF(0.0, h * 0.5, w, band));
}
