/*
 * Checks that CartLinesModel::setLines() turns a new list of lines into the smallest set of row
 * changes instead of a reset. Each row of the table loads a small QML list over a model that
 * already holds the "before" lines, then sets the "after" lines and compares three things:
 * delegates created, dataChanged signals sent and the identity of the delegates that stayed. The
 * delegates count themselves and take their line's key as object name, which ties the QML items
 * back to the lines.
 */
#include "CartLinesModel.h"
#include "QmlScreenHarness.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A list over the model whose delegates count themselves.
const QByteArray kCountingList = R"(
import QtQuick
Item {
    id: root
    required property var lines
    property int made: 0
    Repeater {
        objectName: "rows"
        model: root.lines
        delegate: Item {
            required property string lineKey
            objectName: lineKey
            Component.onCompleted: root.made++
        }
    }
}
)";

// "a b:2 c": lines keyed a, b and c; ":2" gives a line a quantity other
// than 1, so "b" and "b:2" are one line that changed.
QVariantList linesOf(const QString& spec)
{
    QVariantList lines;
    // Skipping empty parts makes the empty spec an empty list, as the "remove all" row needs,
    // rather than one line with an empty key.
    for (const QString& word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        lines << QVariantMap { { QStringLiteral("key"), parts[0] }, { QStringLiteral("name"), parts[0].toUpper() },
            { QStringLiteral("quantity"), parts.size() > 1 ? parts[1].toInt() : 1 } };
    }
    return lines;
}

QStringList keysOf(QQuickItem* repeater)
{
    QStringList keys;
    const int count = repeater->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        // The Repeater's C++ class is not public Qt API, so itemAt is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        // A position without a delegate gives an empty key, which fails the comparison with the
        // expected keys instead of crashing.
        keys << (item ? item->objectName() : QString());
    }
    return keys;
}
}

// The panel's lines model: a refresh moves, inserts, removes and changes
// the rows that differ, and the list keeps every other row's delegate.
class TestCartLinesModel : public QObject {
    Q_OBJECT

private slots:
    void refreshChangesOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("made"); // delegates made by the refresh
        QTest::addColumn<int>("changed"); // rows told their data changed
        QTest::newRow("add") << "a b c d" << "a b x c d" << 1 << 0;
        QTest::newRow("add two at the end") << "a b" << "a b x y" << 2 << 0;
        QTest::newRow("remove") << "a b c d" << "a c d" << 0 << 0;
        QTest::newRow("remove all") << "a b c" << "" << 0 << 0;
        QTest::newRow("move up") << "a b c d" << "a d b c" << 0 << 0;
        QTest::newRow("move down") << "a b c d" << "b c a d" << 0 << 0;
        QTest::newRow("change") << "a b c d" << "a b:2 c d" << 0 << 1;
        // Of a b c d e, b leaves, x is created, e moves to the front and c changes its quantity to
        // 3. Only x costs a delegate and only c a data change; moves count as neither.
        QTest::newRow("mixed") << "a b c d e" << "e x a c:3 d" << 1 << 1;
        // Keys need not be unique: one of the two a lines goes, and the other must be reused
        // rather than made anew.
        QTest::newRow("one key twice") << "a b a" << "b a" << 0 << 0;
        QTest::newRow("same lines") << "a b:2 c" << "a b:2 c" << 0 << 0;
    }

    void refreshChangesOnlyWhatChanged()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, made);
        QFETCH(int, changed);

        CartLinesModel model;
        // The tester listens to the model from the start and reports inconsistent row signals as
        // test failures, so the moves and inserts are checked beyond the counts below.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLines(linesOf(before));
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(kCountingList, { { "lines", QVariant::fromValue(&model) } }, { 200, 200 });
        QVERIFY(root);
        QQuickItem* repeater = harness.find(QStringLiteral("rows"));
        QVERIFY(repeater);
        // QPointer becomes null when its item is destroyed, so a delegate that was thrown away and
        // rebuilt cannot match by a stale address. The list per key keeps both delegates of a key
        // held twice.
        QHash<QString, QList<QPointer<QQuickItem>>> delegateOf;
        for (int i = 0; i < repeater->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            delegateOf[item->objectName()] << item;
        }
        const int madeBefore = root->property("made").toInt();

        // The spies start after the first fill, so they record only what the refresh does.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);
        model.setLines(linesOf(after));

        // A reset would rebuild all delegates, which is what the model has to avoid.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(model.lines(), linesOf(after));
        QCOMPARE(root->property("made").toInt() - madeBefore, made);
        QCOMPARE(dataChanges.size(), changed);
        QStringList keys;
        for (const QVariant& line : linesOf(after))
            keys << line.toMap().value(QStringLiteral("key")).toString();
        QCOMPARE(keysOf(repeater), keys);
        // A row that stayed keeps its delegate (a key held twice names no
        // one delegate).
        for (int i = 0; i < keys.size(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (delegateOf.value(keys[i]).size() == 1 && keys.count(keys[i]) == 1)
                QCOMPARE(item, delegateOf.value(keys[i]).first().data());
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestCartLinesModel)
#include "tst_cart_lines_model.moc"
