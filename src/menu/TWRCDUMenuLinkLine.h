#pragma once

#include <QStringList>

class TWRCDUScreen;

// The IDENT page's link line: the active target's address, then its frames per second and the
// age of its last frame, as the controller reports them every tick; "NONE" without a target.
class TWRCDUMenuLinkLine {
public:
    static constexpr qint64 captionRow = 4;

    // True when the lines differ from those held.
    bool set(const QStringList &lines);
    // Draws the caption and the lines in place of those drawn before.
    void draw(TWRCDUScreen &screen) const;

private:
    QStringList m_lines;
};
