/*
 * Checks the PrintModes rules that decide payment method, KOT buttons, unpaid orders and the
 * merging of print records, along with the switch in PrintTrackingHelper. The rules are called
 * directly with plain values, so no printer, clock or event loop takes part. Most are laid out as
 * tables, where a _data method supplies the rows and the test of the same name fetches them by
 * column name. Column names and types must therefore agree between the two.
 */
#include "PrintModes.h"

#include <QtTest>

namespace {
// Only the minute varies between records, so it alone decides which one is newer.
PrintRecord record(const QString& localId, const QString& type, int minute)
{
    PrintRecord r;
    r.localId = localId;
    r.printType = type;
    r.printedAt = QDateTime(QDate(2025, 1, 31), QTime(9, minute));
    return r;
}
// Writes a record as its id, or its type when the id is empty, plus the minute: "a@1" or
// "receipt@5".
QStringList keys(const QList<PrintRecord>& records)
{
    QStringList out;
    for (const PrintRecord& r : records)
        out << (r.localId.isEmpty() ? r.printType : r.localId) + QLatin1Char('@')
                + QString::number(r.printedAt.time().minute());
    return out;
}
}

class TestPrintModes : public QObject {
    Q_OBJECT
private slots:
    // The method is "due" only when both conditions hold, a delivery order and existing dues; the
    // other rows fall back to "cash".
    void defaultPaymentMethod_data()
    {
        QTest::addColumn<bool>("dues");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("method");
        QTest::newRow("delivery with dues") << true << "DELIVERY" << "due";
        QTest::newRow("delivery without dues") << false << "DELIVERY" << "cash";
        QTest::newRow("takeaway with dues") << true << "TAKEAWAY" << "cash";
        QTest::newRow("dine-in with dues") << true << "DINEIN" << "cash";
    }
    void defaultPaymentMethod()
    {
        QFETCH(bool, dues);
        QFETCH(QString, type);
        QFETCH(QString, method);
        QCOMPARE(PrintModes::defaultPaymentMethod(dues, type), method);
    }

    // For a retail takeaway the printer list decides: a custom or KOT printer makes the buttons
    // available, a receipt printer alone does not. Dine-in and restaurant rows are available with
    // just a receipt printer.
    void kotButtons_data()
    {
        QTest::addColumn<bool>("dineIn");
        QTest::addColumn<bool>("restaurant");
        QTest::addColumn<bool>("provider");
        QTest::addColumn<QList<int>>("purposes");
        QTest::addColumn<bool>("available");
        const int receipt = int(PrinterPurpose::receipt), custom = int(PrinterPurpose::custom),
                  kot = int(PrinterPurpose::kot);
        QTest::newRow("takeaway, retail, receipt only") << false << false << true << QList { receipt } << false;
        QTest::newRow("takeaway, retail, custom") << false << false << true << QList { custom } << true;
        QTest::newRow("takeaway, retail, kot") << false << false << true << QList { receipt, kot } << true;
        QTest::newRow("takeaway, retail, no printers") << false << false << true << QList<int> {} << false;
        QTest::newRow("dine-in") << true << false << true << QList { receipt } << true;
        QTest::newRow("restaurant") << false << true << true << QList { receipt } << true;
        QTest::newRow("no provider") << false << false << false << QList<int> {} << true;
    }
    void kotButtons()
    {
        QFETCH(bool, dineIn);
        QFETCH(bool, restaurant);
        QFETCH(bool, provider);
        QFETCH(QList<int>, purposes);
        QFETCH(bool, available);
        QList<PrinterPurpose> list;
        for (int p : purposes)
            list << PrinterPurpose(p);
        // An absent list and an empty list mean different things: without a provider the buttons
        // are available, with a provider that has no printers they are not.
        const auto given = provider ? std::optional(list) : std::nullopt;
        QCOMPARE(PrintModes::kotButtonsAvailable(dineIn, restaurant, given), available);
    }

    // Needs the mode to be exactly "kot" and the order not to be dine-in; "bill_kot" does not
    // count.
    void kotPlacesUnpaidOrder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("unpaid");
        QTest::newRow("kot takeaway") << "kot" << "TAKEAWAY" << true;
        QTest::newRow("kot delivery") << "kot" << "DELIVERY" << true;
        QTest::newRow("kot dine-in") << "kot" << "DINEIN" << false;
        QTest::newRow("bill_kot takeaway") << "bill_kot" << "TAKEAWAY" << false;
        QTest::newRow("bill delivery") << "bill" << "DELIVERY" << false;
    }
    void kotPlacesUnpaidOrder()
    {
        QFETCH(QString, mode);
        QFETCH(QString, type);
        QFETCH(bool, unpaid);
        QCOMPARE(PrintModes::kotPlacesUnpaidOrder(mode, type), unpaid);
    }

    void printTrackingSwitch_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("false") << QByteArray(R"({"enabled": false})") << false;
        QTest::newRow("true") << QByteArray(R"({"enabled": true})") << true;
        QTest::newRow("null") << QByteArray(R"({"enabled": null})") << true;
        QTest::newRow("absent") << QByteArray(R"({"other": 1})") << true;
        QTest::newRow("empty") << QByteArray("{}") << true;
        // Only the JSON boolean false switches tracking off. The text "false", null and an absent
        // key leave it on.
        QTest::newRow("text") << QByteArray(R"({"enabled": "false"})") << true;
    }
    void printTrackingSwitch()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, enabled);
        QCOMPARE(PrintTrackingHelper::isPrintTrackingEnabled(QJsonDocument::fromJson(settings).object()),
            enabled);
    }

    void mergeKeepsFirstOfEachKeyNewestFirst()
    {
        const QList<PrintRecord> first { record("a", "kot", 1), record(QString(), "receipt", 5),
            record("b", "kot", 3) };
        // Record a@9 is dropped although it is newer, because a@1 came first under the same id.
        // Without an id, type and time form the key: the second receipt@5 is a duplicate, while
        // kot@5 is a record of its own.
        const QList<PrintRecord> second { record("a", "kot", 9), record(QString(), "receipt", 5),
            record(QString(), "kot", 5), record("c", "receipt", 2) };
        const QList<PrintRecord> merged = PrintModes::mergePrintRecords(first, second);
        // Sorting comes after the removal of duplicates, and the two records at minute 5 keep the
        // order in which they were met.
        QCOMPARE(keys(merged), (QStringList { "receipt@5", "kot@5", "b@3", "c@2", "a@1" }));
        QCOMPARE(first.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPrintModes)
#include "tst_print_modes.moc"
