#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QMetaType>
#include <QVariant>

#include <optional>
#include <type_traits>

class QObject;

// One operation of an informal delegate: a Q_INVOKABLE method or slot named without its
// signature ("fmcButtonPressed"). The delegate answers the operation when its class has such a
// method. A plain operation takes one parameter, either a QVariant, which receives the argument
// as it is, or a type the argument converts to. An operation made with a signature answers
// only a method of exactly those parameter types and that result (see
// TWTypedDelegateOperation).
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
    TWDelegateOperation(QByteArray name, QMetaType result, QList<QMetaType> parameters)
        : m_name(std::move(name))
        , m_signature(Signature {result, std::move(parameters)})
    {
    }

    const QByteArray &name() const { return m_name; }
    bool isAnsweredBy(const QObject *delegate) const;
    // The delegate's method for this operation; invalid when it does not answer it.
    QMetaMethod methodOf(const QObject *delegate) const;

    // Each answers false, and does nothing, when there is no delegate, it does not answer the
    // operation or the argument does not fit.
    bool call(QObject *delegate, const QVariant &argument) const;
    // Calls on a later pass of the event loop, never inside this call.
    bool callLater(QObject *delegate, const QVariant &argument) const;

private:
    struct Signature {
        QMetaType result;
        QList<QMetaType> parameters;
    };

    bool fits(const QMetaMethod &method) const;
    QMetaMethod findMethod(const QMetaObject *type) const;
    bool invoke(QObject *delegate, const QVariant &argument, Qt::ConnectionType type) const;

    QByteArray m_name;
    std::optional<Signature> m_signature;
    mutable const QMetaObject *m_class = nullptr;
    mutable QMetaMethod m_method;
};

// An operation of a fixed signature, called at once with typed arguments and no QVariant made
// per call, for operations asked on every bus message. Declared as Result(Parameters...):
//
//     static const TWTypedDelegateOperation<bool(const sockaddr_in *)> query("isActiveTarget");
//     std::optional<bool> answer = query.call(delegate, from);
template<class Signature> class TWTypedDelegateOperation;

template<class Result, class... Parameters> class TWTypedDelegateOperation<Result(Parameters...)> {
public:
    explicit TWTypedDelegateOperation(QByteArray name)
        : m_operation(
            std::move(name), QMetaType::fromType<Result>(), {QMetaType::fromType<Parameters>()...})
    {
    }

    bool isAnsweredBy(const QObject *delegate) const { return m_operation.isAnsweredBy(delegate); }
    // The operation without its typed call, to list it beside plain ones.
    const TWDelegateOperation &operation() const { return m_operation; }

    // Without a result, whether the delegate was called; with one, the delegate's answer. No
    // call and no answer when there is no delegate or it does not answer the operation.
    auto call(QObject *delegate, Parameters... arguments) const
    {
        const QMetaMethod method = m_operation.methodOf(delegate);
        if constexpr (std::is_void_v<Result>) {
            return method.isValid()
                && method.invoke(delegate, Qt::DirectConnection, argument(arguments)...);
        } else {
            Result answer {};
            if (!method.isValid()
                || !method.invoke(delegate, Qt::DirectConnection,
                    QReturnArgument<Result>(QMetaType::fromType<Result>().name(), answer),
                    argument(arguments)...))
                return std::optional<Result>();
            return std::optional<Result>(answer);
        }
    }

private:
    template<class T> static QArgument<T> argument(const T &value)
    {
        return QArgument<T>(QMetaType::fromType<T>().name(), value);
    }

    TWDelegateOperation m_operation;
};
