#pragma once

#include <QtGlobal>

class TWRCDU;

// The simulators found on the bus, six to a page under a page indicator, each beside a left key
// that hands its "address:port" to the panel's delegate through selectTarget.
class TWRCDUMenuTargetList {
public:
    static constexpr int targetsPerPage = 6;

    // From 0.
    qint64 displayPage() const { return m_displayPage; }

    // Redraws the list in place, falling back to the last page when the list has shrunk; false,
    // and nothing drawn, when the bus knows no target.
    bool refresh(TWRCDU &panel);
    // Take effect at the next refresh; paging past the end stays on the last page.
    void previousPage();
    void nextPage();

private:
    qint64 m_displayPage = 0;
};
