/*
 * Finds and calls a delegate's one-parameter method or slot by name through Qt's meta-object
 * system. methodOf keeps the method found together with the class it was found in, so a search
 * happens again only for a delegate of another class; isAnsweredBy and both calls go through it.
 * invoke converts the argument to the parameter's type unless that is QVariant, then calls
 * directly or queued.
 */
#include "TWDelegateOperation.h"

#include <QMetaObject>
#include <QObject>

namespace {

// Signals and constructors are skipped, and only one-parameter overloads match; an invalid
// QMetaMethod comes back when none does.
QMetaMethod findMethod(const QMetaObject *type, const QByteArray &name)
{
    // The last match is the most derived class's.
    for (int index = type->methodCount() - 1; index >= 0; --index) {
        const QMetaMethod method = type->method(index);
        const bool callable = method.methodType() == QMetaMethod::Method
            || method.methodType() == QMetaMethod::Slot;
        if (callable && method.parameterCount() == 1 && method.name() == name)
            return method;
    }
    return {};
}

} // namespace

QMetaMethod TWDelegateOperation::methodOf(const QObject *delegate) const
{
    const QMetaObject *type = delegate->metaObject();
    // Keyed by the exact class, and a miss is kept too; delegates of two classes taken in turn
    // search each time.
    if (type != m_class) {
        m_class = type;
        m_method = findMethod(type, m_name);
    }
    return m_method;
}

bool TWDelegateOperation::isAnsweredBy(const QObject *delegate) const
{
    // An empty name is never answered and causes no search.
    return delegate && !m_name.isEmpty() && methodOf(delegate).isValid();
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
    if (!isAnsweredBy(delegate))
        return false;
    const QMetaMethod method = methodOf(delegate);
    const QMetaType parameter = method.parameterMetaType(0);
    // A QVariant parameter receives the argument untouched, whatever it holds.
    if (parameter == QMetaType::fromType<QVariant>())
        return method.invoke(delegate, type, QGenericArgument("QVariant", &argument));
    QVariant converted = argument;
    // Otherwise a copy is converted, e.g. the QString "3" for an int parameter becomes 3; a failed
    // conversion returns false without calling.
    if (converted.metaType() != parameter && !converted.convert(parameter))
        return false;
    return method.invoke(delegate, type, QGenericArgument(parameter.name(), converted.constData()));
}
