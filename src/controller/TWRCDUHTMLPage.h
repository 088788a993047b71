#pragma once

#include <QByteArray>

class TWRCDUScreen;

// Copies the CDU page that an aircraft serves over HTTP into the screen. The page is a list of
// top-level divs, one per cell that is not blank:
//
//     <div id="R05C10" style="color:green;font-size:17px;">A</div>
//
// The screen is cleared first, so nothing of an earlier page survives; divs with a bad id, or
// an id outside the screen, are skipped, and so are colours and sizes that cannot be read.
// Answers false, leaving the screen blank, when the page is not well-formed.
bool twrcdu_apply_html_page(const QByteArray &page, TWRCDUScreen &screen);

// The page as the document the parser reads: "<<" and ">>" (a bare "<" or ">" cell text against
// its tag) escaped, the ballot box, "&deg;" and "&nbsp;" replaced, carriage returns before ";"
// dropped, the Latin-1 bytes written as UTF-8, all wrapped in one <html> element.
QByteArray twrcdu_html_page_document(const QByteArray &page);
