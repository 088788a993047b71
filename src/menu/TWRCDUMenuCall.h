#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QObject;
class TWRCDU;

// A simulator called by address and port from the CALL page: the entry of both, the call's
// life on the bus (idle, calling, established) and the page that shows it.
class TWRCDUMenuCall {
public:
    enum State : uint32_t {
        Idle = 0,
        Calling = 1,
        Established = 2,
    };

    static constexpr uint32_t defaultPort = 59000;
    // A called target counts as answering while it was heard this recently, in seconds.
    static constexpr int64_t silenceLimit = 16;

    // The address and port remembered from an earlier run.
    void loadSettings();

    uint32_t port() const { return m_port; }
    // Network order; 0 when no address is set.
    uint32_t address() const { return m_address; }
    uint32_t state() const { return m_state; }

    // Entries typed in the scratchpad, remembered when valid; a bad one leaves an error for
    // the page. None (the scratchpad shows a bus problem) changes nothing.
    void enterAddress(const std::optional<QString> &text);
    void enterPort(const std::optional<QString> &text);

    // Each answers whether it did anything: only an idle call starts and only a live one ends.
    bool connect();
    bool cancel();

    // The tick: follows the called target on the bus and, once it answers, hands it to the
    // delegate's selectTarget. Answers whether the call's state changed.
    bool advance(QObject *delegate);

    // The CALL page; its keys call the page actions of `actions`.
    void show(TWRCDU &panel, QObject *actions);

private:
    bool hasTarget() const;
    QString targetText() const;

    uint32_t m_port = defaultPort;
    uint32_t m_address = 0;
    QString m_errorMessage;
    uint32_t m_state = Idle;
};
