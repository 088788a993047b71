/*
 * Tests TWDelegateOperation, which calls a named invokable with one argument on any QObject.
 * isAnsweredBy accepts only an object that has a one-parameter invokable of that name. call
 * converts the QVariant to the parameter's type or returns false without calling. callLater queues
 * the call for a later pass of the event loop and drops it if the object is gone by then. The two
 * delegate classes share the name keyPressed but take different types, so one operation is shown
 * reaching both.
 */
#include "TWDelegateOperation.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Classes with Q_OBJECT defined in this file need the moc output included at its end.
class VariantDelegate : public QObject {
    Q_OBJECT

public:
    QVariantList received;
    Q_INVOKABLE void keyPressed(const QVariant &resource) { received.append(resource); }
};

class TypedDelegate : public QObject {
    Q_OBJECT

public:
    QList<quint32> received;
    Q_INVOKABLE void keyPressed(quint32 mid) { received.append(mid); }
    Q_INVOKABLE void noArgument() { }
};

} // namespace

TEST(DelegateOperation, AnswersOnlyAnInvokableWithOneParameter)
{
    VariantDelegate delegate;
    TypedDelegate typed;
    // A null object, an unknown name, an invokable with no parameter and an operation built with
    // no name are all refused.
    EXPECT_TRUE(TWDelegateOperation("keyPressed").isAnsweredBy(&delegate));
    EXPECT_FALSE(TWDelegateOperation("keyPressed").isAnsweredBy(nullptr));
    EXPECT_FALSE(TWDelegateOperation("missing").isAnsweredBy(&delegate));
    EXPECT_FALSE(TWDelegateOperation("noArgument").isAnsweredBy(&typed));
    EXPECT_FALSE(TWDelegateOperation().isAnsweredBy(&delegate));
}

TEST(DelegateOperation, OneOperationServesDelegatesOfDifferentClasses)
{
    const TWDelegateOperation operation("keyPressed");
    VariantDelegate byVariant;
    TypedDelegate byType;
    QObject plain;
    EXPECT_TRUE(operation.call(&byVariant, QVariant(0x21001F41u)));
    EXPECT_TRUE(operation.call(&byType, QVariant(0x21001F42u)));
    // A plain QObject has no keyPressed, so the call fails.
    EXPECT_FALSE(operation.call(&plain, QVariant(1)));
    // The QVariant parameter takes a string as readily as a number.
    EXPECT_TRUE(operation.call(&byVariant, QVariant(QStringLiteral("10.0.0.1:2425"))));

    EXPECT_EQ(byVariant.received,
        QVariantList({QVariant(0x21001F41u), QVariant(QStringLiteral("10.0.0.1:2425"))}));
    EXPECT_EQ(byType.received, QList<quint32>({0x21001F42u}));
}

TEST(DelegateOperation, RefusesAnArgumentThatDoesNotFit)
{
    TypedDelegate delegate;
    // "x" cannot become a quint32, so the call returns false and keyPressed never runs.
    EXPECT_FALSE(TWDelegateOperation("keyPressed").call(&delegate, QVariant(QStringLiteral("x"))));
    EXPECT_TRUE(delegate.received.isEmpty());
}

TEST(DelegateOperation, CallLaterRunsOnALaterPassOfTheEventLoop)
{
    VariantDelegate delegate;
    // callLater reports that the call is queued, but nothing runs until the event loop processes
    // it.
    ASSERT_TRUE(TWDelegateOperation("keyPressed").callLater(&delegate, QVariant(7)));
    EXPECT_TRUE(delegate.received.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.received, QVariantList({QVariant(7)}));
}

TEST(DelegateOperation, CallLaterToADelegateGoneMeanwhileIsDropped)
{
    // The delegate is deleted before the queued call runs. The test passes only if processing
    // events then leaves the deleted object alone.
    auto *delegate = new VariantDelegate;
    ASSERT_TRUE(TWDelegateOperation("keyPressed").callLater(delegate, QVariant(7)));
    delete delegate;
    QCoreApplication::processEvents();
}

#include "delegate_operation_test.moc"
