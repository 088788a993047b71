#pragma once

#include <QString>

// The browser CDU as the menu FMC sees it: the server lives in a layer above the menu, so its
// page reaches it only through this interface, set once by the application. None is set in
// programs without a server; the page then says so.
class TWRCDUBrowserService {
public:
    virtual ~TWRCDUBrowserService() = default;

    virtual bool isServing() const = 0;
    // Starts or stops serving; a failure (a port in use) shows as problem().
    virtual void setServing(bool on) = 0;
    // The address on the local network that browsers use, and the port.
    virtual QString address() const = 0;
    virtual quint16 port() const = 0;
    // The pairing code while serving; empty otherwise.
    virtual QString code() const = 0;
    virtual int browserCount() const = 0;
    // Why serving failed; empty when it did not.
    virtual QString problem() const = 0;

    // The page's address with the code, for the QR code: the page pairs by itself.
    QString pageAddress() const;

    static TWRCDUBrowserService *current();
    // The application sets it once; null removes it.
    static void setCurrent(TWRCDUBrowserService *service);
};
