#pragma once

#include <QByteArray>
#include <QMetaMethod>
#include <QVariant>

class QObject;

// One operation of an informal delegate: a Q_INVOKABLE method or slot with one parameter,
// named without its signature ("fmcButtonPressed"). The delegate answers the operation when
// its class has such a method. The parameter is either a QVariant, which receives the argument
// as it is, or a type the argument converts to.
//
// The method is looked up by name once per delegate class and then kept, so calling an
// operation for every message costs no search.
class TWDelegateOperation {
public:
    TWDelegateOperation() = default;
    explicit TWDelegateOperation(QByteArray name)
        : m_name(std::move(name))
    {
    }

    const QByteArray &name() const { return m_name; }
    bool isAnsweredBy(const QObject *delegate) const;

    // Each answers false, and does nothing, when there is no delegate, it does not answer the
    // operation or the argument does not fit.
    bool call(QObject *delegate, const QVariant &argument) const;
    // Calls on a later pass of the event loop, never inside this call.
    bool callLater(QObject *delegate, const QVariant &argument) const;

private:
    QMetaMethod methodOf(const QObject *delegate) const;
    bool invoke(QObject *delegate, const QVariant &argument, Qt::ConnectionType type) const;

    QByteArray m_name;
    mutable const QMetaObject *m_class = nullptr;
    mutable QMetaMethod m_method;
};
