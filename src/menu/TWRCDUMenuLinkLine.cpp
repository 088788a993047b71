/*
 * Holds the IDENT page's link lines; set() reports whether they changed, and draw() rewrites them
 * under their caption.
 */
#include "menu/TWRCDUMenuLinkLine.h"

#include "menu/TWRCDUMenuPage.h"
#include "panel/TWRCDUScreen.h"

namespace {

constexpr qint64 lineCount = 2;

} // namespace

bool TWRCDUMenuLinkLine::set(const QStringList &lines)
{
    if (lines == m_lines)
        return false;
    m_lines = lines;
    return true;
}

void TWRCDUMenuLinkLine::draw(TWRCDUScreen &screen) const
{
    TWRCDUMenuPage::showCaption(screen, captionRow, "  LINK");
    for (qint64 index = 0; index < lineCount; ++index) {
        const qint64 row = captionRow + 1 + index;
        screen.clearLine(row);
        // Both rows are always rewritten: with no lines, row 5 shows NONE and row 6 is blank;
        // lines past the second are ignored.
        const QString text = index < m_lines.size() ? m_lines[index]
            : index == 0                            ? QStringLiteral("NONE")
                                                    : QString();
        screen.setLeftLine(row, text.toLatin1().constData());
    }
}
