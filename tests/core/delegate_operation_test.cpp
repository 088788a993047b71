/*
 * Checks the two delegate-call helpers against the small QObject delegates defined here.
 * TWTypedDelegateOperation is named by a method and a C++ signature. It calls only an invokable
 * whose result and parameters match, and gives nullopt, or false for void, otherwise. The method
 * it finds for one class is not applied to another. TWDelegateOperation passes one QVariant to any
 * class whose same-named invokable takes one parameter the value converts to, either at once or
 * through callLater on a later pass of the event loop.
 */
#include "core/TWDelegateOperation.h"

#include <QCoreApplication>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Takes the argument as a QVariant, so every value the operation passes is stored as given, in
// call order.
class VariantDelegate : public QObject {
    Q_OBJECT

public:
    QVariantList received;
    Q_INVOKABLE void keyPressed(const QVariant &resource) { received.append(resource); }
};

// keyPressed here takes quint32, so the QVariant must convert before the call. noArgument has no
// parameter, which the single-argument operation refuses.
class TypedDelegate : public QObject {
    Q_OBJECT

public:
    QList<quint32> received;
    Q_INVOKABLE void keyPressed(quint32 mid) { received.append(mid); }
    Q_INVOKABLE void noArgument() { }
};

// Operations of fixed signatures, as the panel asks them.
class AnsweringDelegate : public QObject {
    Q_OBJECT

public:
    // Answers true only for x equal to 1, so the two calls in the first test tell a real call
    // apart from a default value.
    Q_INVOKABLE bool isActive(const QPoint *where) const { return where->x() == 1; }
    Q_INVOKABLE void changed() { ++changes; }
    Q_INVOKABLE void versionCheck(quint32 version) { versions.append(version); }
    // Same parameter as isActive but an int result, so a bool operation must not answer it.
    Q_INVOKABLE int isLoose(const QPoint *) const { return 1; }
    int changes = 0;
    QList<quint32> versions;
};

} // namespace

TEST(TypedDelegateOperation, CallsOnlyAMethodOfExactlyItsSignature)
{
    AnsweringDelegate delegate;
    const TWTypedDelegateOperation<bool(const QPoint *)> isActive("isActive");
    const QPoint one(1, 0);
    const QPoint two(2, 0);
    EXPECT_EQ(isActive.call(&delegate, &one), std::optional<bool>(true));
    EXPECT_EQ(isActive.call(&delegate, &two), std::optional<bool>(false));

    // For a void signature, call reports whether the method ran; the counters checked below
    // confirm both calls happened.
    EXPECT_TRUE(TWTypedDelegateOperation<void()>("changed").call(&delegate));
    EXPECT_TRUE(TWTypedDelegateOperation<void(quint32)>("versionCheck").call(&delegate, 0x040100));
    EXPECT_EQ(delegate.changes, 1);
    EXPECT_EQ(delegate.versions, QList<quint32>({0x040100}));

    // Another result, other parameters, another name, no delegate: not answered, not called.
    EXPECT_EQ(TWTypedDelegateOperation<bool(const QPoint *)>("isLoose").call(&delegate, &one),
        std::nullopt);
    // changed takes no parameter, so a one-int signature does not match it and the counter stays
    // at 1.
    EXPECT_FALSE(TWTypedDelegateOperation<void(int)>("changed").call(&delegate, 1));
    EXPECT_FALSE(TWTypedDelegateOperation<void()>("versionCheck").call(&delegate));
    EXPECT_EQ(TWTypedDelegateOperation<bool(const QPoint *)>("missing").call(&delegate, &one),
        std::nullopt);
    EXPECT_EQ(isActive.call(nullptr, &one), std::nullopt);
    EXPECT_EQ(delegate.changes, 1);

    // The method kept for one class is not used for another.
    VariantDelegate other;
    // The isActive operation was already used on AnsweringDelegate. Asking a VariantDelegate gives
    // false, and the next call on the first class still works.
    EXPECT_FALSE(isActive.isAnsweredBy(&other));
    EXPECT_EQ(isActive.call(&delegate, &one), std::optional<bool>(true));
}

TEST(DelegateOperation, AnswersOnlyAnInvokableWithOneParameter)
{
    VariantDelegate delegate;
    TypedDelegate typed;
    EXPECT_TRUE(TWDelegateOperation("keyPressed").isAnsweredBy(&delegate));
    EXPECT_FALSE(TWDelegateOperation("keyPressed").isAnsweredBy(nullptr));
    EXPECT_FALSE(TWDelegateOperation("missing").isAnsweredBy(&delegate));
    EXPECT_FALSE(TWDelegateOperation("noArgument").isAnsweredBy(&typed));
    // A default-constructed operation has no name and answers no delegate.
    EXPECT_FALSE(TWDelegateOperation().isAnsweredBy(&delegate));
}

TEST(DelegateOperation, OneOperationServesDelegatesOfDifferentClasses)
{
    const TWDelegateOperation operation("keyPressed");
    VariantDelegate byVariant;
    TypedDelegate byType;
    QObject plain;
    // One operation object serves each class. The variant delegate stores the QVariant itself, the
    // typed one receives it converted to quint32, and a QObject without the method gives false.
    EXPECT_TRUE(operation.call(&byVariant, QVariant(0x21001F41u)));
    EXPECT_TRUE(operation.call(&byType, QVariant(0x21001F42u)));
    EXPECT_FALSE(operation.call(&plain, QVariant(1)));
    EXPECT_TRUE(operation.call(&byVariant, QVariant(QStringLiteral("10.0.0.1:2425"))));

    EXPECT_EQ(byVariant.received,
        QVariantList({QVariant(0x21001F41u), QVariant(QStringLiteral("10.0.0.1:2425"))}));
    EXPECT_EQ(byType.received, QList<quint32>({0x21001F42u}));
}

TEST(DelegateOperation, RefusesAnArgumentThatDoesNotFit)
{
    TypedDelegate delegate;
    // A string that cannot convert to quint32 makes call return false before the method runs, so
    // received stays empty.
    EXPECT_FALSE(TWDelegateOperation("keyPressed").call(&delegate, QVariant(QStringLiteral("x"))));
    EXPECT_TRUE(delegate.received.isEmpty());
}

TEST(DelegateOperation, CallLaterRunsOnALaterPassOfTheEventLoop)
{
    VariantDelegate delegate;
    // callLater returns true once the call is queued but delivers nothing until processEvents runs
    // the queue.
    ASSERT_TRUE(TWDelegateOperation("keyPressed").callLater(&delegate, QVariant(7)));
    EXPECT_TRUE(delegate.received.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.received, QVariantList({QVariant(7)}));
}

TEST(DelegateOperation, CallLaterToADelegateGoneMeanwhileIsDropped)
{
    auto *delegate = new VariantDelegate;
    ASSERT_TRUE(TWDelegateOperation("keyPressed").callLater(delegate, QVariant(7)));
    // The delegate is deleted before the queue runs; the queued call must be dropped, so
    // processEvents returns without touching it.
    delete delegate;
    QCoreApplication::processEvents();
}

#include "delegate_operation_test.moc"
