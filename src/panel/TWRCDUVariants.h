#pragma once

#include "panel/TWRCDU.h"

// The aircraft CDUs: the base panel with each model's screen size and function keys. Make
// them with TWRCDU::create<Panel>(frame) like the base panel.

// The X737 CDU: the 737 function keys with the EXEC light.
class TWRCDUX737 : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;

protected:
    void build() override;
};

// The IX733 CDU: the X737 keys on a 24-column screen, with the "<>" key.
class TWRCDUIX733 : public TWRCDUX737 {
    Q_OBJECT

public:
    using TWRCDUX737::TWRCDUX737;
    qint64 numberOfScreenCols() const override { return 24; }

protected:
    void build() override;
};

// The P757 CDU, whose screen is polled over HTTP: MENU and N1 LIMIT swap places and the
// latter becomes DIR INTC.
class TWRCDUP757 : public TWRCDUX737 {
    Q_OBJECT

public:
    using TWRCDUX737::TWRCDUX737;
    qint64 numberOfScreenCols() const override { return 24; }

protected:
    void build() override;
};

// The XFMC CDU: 30 columns, with AP and PERF keys.
class TWRCDUXFMC : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;
    qint64 numberOfScreenCols() const override { return 30; }

protected:
    void build() override;
};

// The UFMC CDU: ATC and FMC COMM keys.
class TWRCDUUFMC : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;

protected:
    void build() override;
};

// The P777 CDU: 24 columns, ALTN and FMC COMM keys.
class TWRCDUP777 : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;
    qint64 numberOfScreenCols() const override { return 24; }

protected:
    void build() override;
};

// The CRJ200 CDU: a 15-row screen and its own keys; its EXEC key has no light.
class TWRCDUCRJ200 : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;
    qint64 numberOfScreenCols() const override { return 24; }
    qint64 numberOfScreenRows() const override { return 15; }

protected:
    void build() override;
};

// X-Plane's own FMC: nine keys, no EXEC light.
class TWRCDUXPLANE : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;

protected:
    void build() override;
};

// The A320 MCDU: 26 columns, Airbus keys, OVFY in place of DEL.
class TWRCDUA320 : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;
    qint64 numberOfScreenCols() const override { return 26; }

protected:
    void build() override;
};

// The A320Q MCDU: 24 columns, SEC F-PLN, OVFY in place of DEL and the "<>" key.
class TWRCDUA320Q : public TWRCDU {
    Q_OBJECT

public:
    using TWRCDU::TWRCDU;
    qint64 numberOfScreenCols() const override { return 24; }

protected:
    void build() override;
};
