/*
 * Finds and calls a named method on a delegate through Qt's meta-object system. methodOf() caches
 * the method per delegate class, searching that class's methods from the last to the first with
 * fits(). call() and callLater() both go through invoke(), which passes the argument as a QVariant
 * or converts it to the method's single parameter type first. They differ only in using a direct
 * or a queued connection.
 */
#include "core/TWDelegateOperation.h"

#include <QMetaObject>
#include <QObject>

// A plain operation accepts any method or slot of that name with exactly one parameter, whatever
// its type. A signed one needs the same result type and the same parameter types in order.
bool TWDelegateOperation::fits(const QMetaMethod &method) const
{
    const bool callable
        = method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot;
    if (!callable || method.name() != m_name)
        return false;
    if (!m_signature)
        return method.parameterCount() == 1;
    if (method.returnMetaType() != m_signature->result
        || method.parameterCount() != m_signature->parameters.size())
        return false;
    for (int index = 0; index < method.parameterCount(); ++index) {
        if (method.parameterMetaType(index) != m_signature->parameters.at(index))
            return false;
    }
    return true;
}

// Scans from the highest index down, so an override in a subclass is found before a base class's
// method of the same name.
QMetaMethod TWDelegateOperation::findMethod(const QMetaObject *type) const
{
    // The last match is the most derived class's.
    for (int index = type->methodCount() - 1; index >= 0; --index) {
        const QMetaMethod method = type->method(index);
        if (fits(method))
            return method;
    }
    return {};
}

// The cache is keyed on the delegate's meta-object. An invalid result is cached too, so a class
// without the method is not searched again until a delegate of another class comes along.
QMetaMethod TWDelegateOperation::methodOf(const QObject *delegate) const
{
    // Neither a null delegate nor an empty name looks anything up or touches the cache.
    if (!delegate || m_name.isEmpty())
        return {};
    const QMetaObject *type = delegate->metaObject();
    if (type != m_class) {
        m_class = type;
        m_method = findMethod(type);
    }
    return m_method;
}

bool TWDelegateOperation::isAnsweredBy(const QObject *delegate) const
{
    return methodOf(delegate).isValid();
}

bool TWDelegateOperation::call(QObject *delegate, const QVariant &argument) const
{
    return invoke(delegate, argument, Qt::DirectConnection);
}

bool TWDelegateOperation::callLater(QObject *delegate, const QVariant &argument) const
{
    return invoke(delegate, argument, Qt::QueuedConnection);
}

bool TWDelegateOperation::invoke(
    QObject *delegate, const QVariant &argument, Qt::ConnectionType type) const
{
    const QMetaMethod method = methodOf(delegate);
    // Rejects methods found through a signature of another arity, such as the zero- or
    // two-parameter ones that TWTypedDelegateOperation uses.
    if (!method.isValid() || method.parameterCount() != 1)
        return false;
    const QMetaType parameter = method.parameterMetaType(0);
    // A QVariant parameter receives the caller's variant unchanged, with no conversion.
    if (parameter == QMetaType::fromType<QVariant>())
        return method.invoke(delegate, type, QGenericArgument("QVariant", &argument));
    // A copy is converted, so the caller's variant is untouched. For example, a variant holding
    // the string "42" sent to an int parameter becomes 42. A failed conversion returns false and
    // makes no call.
    QVariant converted = argument;
    if (converted.metaType() != parameter && !converted.convert(parameter))
        return false;
    return method.invoke(delegate, type, QGenericArgument(parameter.name(), converted.constData()));
}
