/*
 * Checks the dues slips at two levels: first as lists of lines built by DuesSlips, then as bytes
 * sent to a loopback printer through PrinterService. The line tests use fixed dates and reduce
 * each line to its text, so paper width, column padding and cut names can be compared as plain
 * strings. The print test saves a printer in the rig, initialises a provider over its manager, and
 * compares the captured bytes with a golden file. It then makes the printer refuse connections, so
 * that the error path runs too.
 */
#include "DuesSlips.h"
#include "EscPosDecoder.h"
#include "PrinterProvider.h"
#include "PrinterService.h"
#include "PrintingRig.h"

#include <QtTest>

namespace {

// Keeps one entry per line: a map without a "text" key yields an empty string instead of being
// skipped.
QStringList texts(const QVariantList& lines)
{
    QStringList out;
    for (const QVariant& line : lines)
        out << line.toMap().value("text").toString();
    return out;
}

// The two order totals add up to the entry's total, 150 + 200 = 350; keep them in step when
// changing one.
CustomerDueEntry asha()
{
    CustomerDueEntry entry;
    entry.customerName = "Asha Rao";
    entry.customerPhone = "9876543210";
    entry.countryCode = "+91";
    entry.orderCount = 2;
    entry.totalDue = 350;
    CustomerDueOrder first, second;
    first.orderSerialNo = "ORD-1001";
    first.orderDatetime = "2024-05-03 14:05:33";
    first.total = 150;
    second.orderSerialNo = "ORD-1002";
    second.orderDatetime = "2024-05-04 00:07:09";
    second.total = 200;
    entry.orders = { first, second };
    return entry;
}

// Turns the outcome into text: empty when the task finishes, the message when it throws
// PrintServiceError. Other exception types pass through to the caller.
QCoro::Task<QString> failure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const PrintServiceError& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

class TestDuesSlips : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("afternoon") << "2024-05-03 14:05:33" << "03-May 02:05 PM";
        // Midnight is hour 12 on the 12-hour clock, so 00:07:09 must show as 12:07 AM.
        QTest::newRow("after midnight") << "2024-05-03 00:07:09" << "03-May 12:07 AM";
        QTest::newRow("date only") << "2024-05-03" << "03-May";
        // Text in a form that isn't recognised comes back unchanged, while empty text becomes a
        // dash.
        QTest::newRow("other form") << "05/03/2024" << "05/03/2024";
        QTest::newRow("empty") << "" << "—";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DuesSlips::_fmtDuesDateTime(text), shown);
    }

    void summaryAndReportLines()
    {
        QCOMPARE(DuesSlips::_fmtDate(QStringLiteral("2024-05-03 10:00:00")), QStringLiteral("03/05"));
        QCOMPARE(DuesSlips::_fmtDateDMY(QDate(2024, 5, 3)), QStringLiteral("03-May-2024"));
        // The second order is blank and must still print as a row of dashes. The columns start at
        // 0, 14 and 24, and the amount loses its rupee sign and comma.
        const QStringList summary = texts(DuesSlips::summaryLines("Store", "Asha", "", { { "ORD-1", "2024-05-03 10:00:00",
            QString::fromUtf8("₹1,250.00") }, {} }, 1250, QDate(2024, 5, 10)));
        QVERIFY(summary.contains("DUES STATEMENT"));
        QVERIFY(summary.contains("ORD-1         03/05     1250.00"));
        QVERIFY(summary.contains("—             —         —"));
        QVERIFY(!summary.join('|').contains("Phone:"));
        QCOMPARE(summary.last(), QStringLiteral("Thank you!"));

        // The name column holds 16 characters. The 16-character name stays whole; the 17-character
        // one keeps its first 15 and ends in a dot.
        CustomerDueEntry sixteen, seventeen;
        sixteen.customerName = "Sixteen chars ok";
        seventeen.customerName = "Seventeen chars!!";
        const QStringList report = texts(DuesSlips::reportLines("Store", { sixteen, seventeen }, QDate(2024, 5, 1),
            QDate(2024, 5, 31), 0, QDate(2024, 6, 1)));
        QVERIFY(report.contains("CUSTOMER DUES REPORT"));
        QVERIFY(report.contains(" 1. Sixteen chars ok  0        0.00"));
        QVERIFY(report.contains(" 2. Seventeen chars.  0        0.00"));
        QVERIFY(report.contains("Period: 01/05/2024 - 31/05/2024"));
        const QStringList empty = texts(DuesSlips::reportLines("Store", {}, QDate(2024, 5, 1), QDate(2024, 5, 31), 0,
            QDate(2024, 6, 1)));
        QVERIFY(empty.contains("Total Customers: 0"));
    }

    void statementColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("heading");
        QTest::newRow("32") << 32 << "Order #   Date & Time     Amount";
        QTest::newRow("48") << 48 << "Order #     Date & Time                   Amount";
    }
    void statementColumns()
    {
        QFETCH(int, width);
        QFETCH(QString, heading);
        const QStringList lines = texts(DuesSlips::statementLines("Store", asha(), QDate(2024, 5, 1), QDate(2024, 5, 31),
            width, QDate(2024, 6, 1)));
        QVERIFY2(lines.contains(heading), qPrintable(lines.join('\n')));
        // Guards the test's own data: 10 + 16 + 6 columns make 32, and 12 + 30 + 6 make 48.
        QCOMPARE(heading.size(), width);
        for (const QString& line : lines) {
            if (line.startsWith("Total "))
                QCOMPARE(line.size(), width);
        }
        QVERIFY(lines.contains("Phone   : +91 9876543210"));
    }

    void statementPrintsAndAFailureIsReported()
    {
        PrintingRig rig;
        rig.time.clock.setNow(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
        LoopbackPrinter device;
        QVERIFY(device.start());
        ThermalPrinter printer = loopbackPrinter("counter", device);
        printer.paperSize = PaperSize::mm58;
        rig.save({ printer });
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        PrinterService service(&provider);
        QCOMPARE(QCoro::waitFor(failure(service.printCustomerDuesStatement(asha(), QDate(2024, 5, 1),
                     QDate(2024, 5, 31), printer))),
            QString());
        // The capture is complete only once the device has seen the connection close, so the wait
        // comes before reading it.
        QVERIFY(device.waitForClosed(1));
        const QByteArray bytes = device.captures().first();
        const QString golden = QStringLiteral(BRELVO_GOLDEN_DIR "/dues_statement_32.hex");
        // The file object lives in this block, so it is flushed and closed before the golden file
        // is read back below.
        if (qEnvironmentVariableIsSet("BRELVO_WRITE_GOLDEN")) {
            QFile out(golden);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(EscPosDecoder::toHexFixture(bytes, "Dues statement, 58 mm printer without width").toUtf8());
        }
        bool ok = false;
        QCOMPARE(bytes, EscPosDecoder::readHexFile(golden, &ok));
        QVERIFY(ok);
        QVERIFY(EscPosDecoder::describe(bytes).join('\n').contains("Store"));

        device.refuse();
        const QString failed = QCoro::waitFor(failure(service.printDuesSummary("Asha", "", {}, printer, 0)));
        QVERIFY2(!failed.isEmpty(), "a failed dues print must reach the screen");
    }
};

QTEST_GUILESS_MAIN(TestDuesSlips)
#include "tst_dues_slips.moc"
