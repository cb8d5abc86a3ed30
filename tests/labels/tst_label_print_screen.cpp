#include "LabelControllerRig.h"
#include "LabelLanguageStore.h"
#include "LabelPrinterStore.h"
#include "QmlScreenHarness.h"

#include <QDir>
#include <QQuickItem>
#include <QtTest>

using labelprint::LabelDriverPrinter;
using labelprint::LabelPrintingController;
using labelprint::LabelPrinterStore;

namespace {

QList<QVariantMap> printScreenCatalogue()
{
    return { labelCatalogueRow(1, QStringLiteral("Assam Tea")),
        labelCatalogueRow(2, QStringLiteral("Basmati Rice"), { { QStringLiteral("unit_type"), 2 } }),
        labelCatalogueRow(3, QStringLiteral("Cashews")) };
}

void keepPrintScreenPng(QmlScreenHarness& harness, const QString& name)
{
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
        + QStringLiteral("/screens/labels");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

// The label printing screen over its controller: the printer status line,
// the forgiving cells, the switches the template offers and a print run on
// the manual clock, offscreen with PNGs.
class TestLabelPrintScreen : public QObject {
    Q_OBJECT
    LabelControllerRig rig;

    Preferences& prefs() { return Preferences::instance(); }

    QQuickItem* loadScreen(QmlScreenHarness& harness, LabelPrintingController* c)
    {
        return harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPrintingScreen.qml")),
            { { "controller", QVariant::fromValue(c) } }, QSize(1280, 800));
    }

private slots:
    void init()
    {
        QVERIFY(rig.start());
        rig.seed(printScreenCatalogue());
        rig.registerMenu();
        FakeResponse none;
        none.status = 404;
        rig.fake->setFallback([none](const RecordedRequest&) { return none; });
    }
    void cleanup() { rig.stop(); }

    void printerStatusLine_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("driver chosen") << "driver" << true << "Zebra" << false << "Zebra" << false;
        QTest::newRow("driver none chosen")
            << "driver" << true << "" << false << "No label printer chosen — tap to set up" << true;
        QTest::newRow("driver without direct printing")
            << "driver" << false << "" << false << "Chosen in the print dialog when you print"
            << false;
        QTest::newRow("direct without printer")
            << "direct" << true << "" << false << "No label printer set up — tap to set up" << true;
        QTest::newRow("direct with printer") << "direct" << true << "" << true << "" << false;
    }
    void printerStatusLine()
    {
        QFETCH(QString, method);
        QFETCH(bool, direct);
        QFETCH(QString, driverName);
        QFETCH(bool, printer);
        QFETCH(QString, status);
        QFETCH(bool, dimmed);
        prefs().setString(LabelDriverPrinter::methodKey, method);
        prefs().setString(LabelDriverPrinter::printerKey, driverName);
        rig.printService.direct = direct;
        if (printer)
            QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        auto* c = rig.open();
        QTRY_COMPARE_WITH_TIMEOUT(c->printMethod(), method, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(c->directPrintSupported(), direct, 20000);
        const QString expected
            = printer ? LabelPrinterStore::describe(rig.labelPrinter()) : status;
        QCOMPARE(c->printerStatus(), expected);
        QCOMPARE(c->printerStatusDimmed(), dimmed);
    }

    // What the cells type: unreadable weight leaves it, unreadable copies
    // make one, an empty pack box clears it; the total follows.
    void cellsParseForgivingly_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("packHint");
        QTest::newRow("qty 0 counts nothing") << "1" << "qty" << "0" << QVariant(0) << 0 << "";
        QTest::newRow("qty letters make one") << "1" << "qty" << "ab" << QVariant(1) << 1 << "";
        QTest::newRow("qty 3") << "1" << "qty" << "3" << QVariant(3) << 3 << "";
        QTest::newRow("weight typed") << "2" << "weight" << "2.5" << QVariant(2.5) << 1 << "";
        QTest::newRow("weight emptied keeps it") << "2" << "weight" << "" << QVariant(1.5) << 1 << "";
        QTest::newRow("weight letters keep it") << "2" << "weight" << "x" << QVariant(1.5) << 1 << "";
        QTest::newRow("pack 0 out of range") << "1" << "pack" << "0" << QVariant(0) << 0 << "1 to 999";
        QTest::newRow("pack emptied") << "1" << "pack" << "" << QVariant() << 1 << "";
        QTest::newRow("pack letters ignored") << "1" << "pack" << "a1" << QVariant(6) << 1 << "";
    }
    void cellsParseForgivingly()
    {
        QFETCH(QString, product);
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QFETCH(int, total);
        QFETCH(QString, packHint);
        auto* c = rig.open();
        c->selectProductForRow(0, product);
        if (product == QLatin1String("2"))
            c->setRowWeightText(0, QStringLiteral("1.5"));
        else
            c->setRowPackQuantityText(0, QStringLiteral("6"));
        if (cell == QLatin1String("qty"))
            c->setRowQuantityText(0, text);
        else if (cell == QLatin1String("weight"))
            c->setRowWeightText(0, text);
        else
            c->setRowPackQuantityText(0, text);
        const labelprint::LabelPrintRow row = c->rows().at(0);
        const QVariant got = cell == QLatin1String("qty") ? QVariant(row.quantity)
            : cell == QLatin1String("weight") ? (row.weight ? QVariant(*row.weight) : QVariant())
                                              : (row.packQuantity ? QVariant(*row.packQuantity) : QVariant());
        QCOMPARE(got, value);
        QCOMPARE(c->totalLabels(), total);
        QCOMPARE(c->rows().size(), 1);
        QCOMPARE(c->rowMaps().at(0).toMap().value("packHint").toString(), packHint);
    }

    void weightShownInShortestForm_data()
    {
        QTest::addColumn<QVariant>("weight");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QVariant() << "";
        QTest::newRow("whole keeps .0") << QVariant(3.0) << "3.0";
        QTest::newRow("decimal") << QVariant(2.25) << "2.25";
        QTest::newRow("tenth") << QVariant(0.1) << "0.1";
    }
    void weightShownInShortestForm()
    {
        QFETCH(QVariant, weight);
        QFETCH(QString, text);
        const std::optional<double> w
            = weight.isValid() ? std::optional<double>(weight.toDouble()) : std::nullopt;
        QCOMPARE(LabelPrintingController::weightText(w), text);
    }

    void screenShowsRowsAndPrints()
    {
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        QVERIFY(QCoro::waitFor(labelprint::LabelLanguageStore::saveLanguage(
            labelprint::LabelLanguage::tspl)));
        auto* c = rig.open();
        QmlScreenHarness harness;
        QQuickItem* root = loadScreen(harness, c);
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(harness.findInWindow("rowBadge")->property("text").toString(), "1 rows");
        QCOMPARE(harness.findInWindow("printerStatus")->property("text").toString(),
            LabelPrinterStore::describe(rig.labelPrinter()));
        QVERIFY(!harness.findInWindow("openPdfButton")->isVisible());
        keepPrintScreenPng(harness, QStringLiteral("print_screen_empty_row"));

        c->selectProductForRow(0, QStringLiteral("1"));
        c->addRow();
        c->selectProductForRow(1, QStringLiteral("2"));
        c->setRowWeightText(1, QStringLiteral("0.5"));
        // The live preview redraws after its pause on the manual clock.
        rig.clock().advance(1000);
        harness.settle(200);
        QCOMPARE(harness.findInWindow("rowBadge")->property("text").toString(), "2 rows");
        QCOMPARE(harness.findInWindow("totalLabels")->property("text").toString(),
            "Total Labels: 2");
        keepPrintScreenPng(harness, QStringLiteral("print_screen_piece_and_weighed"));

        // Printing: the button waits, the rows stay editable.
        auto* button = harness.findInWindow("printButton");
        NoticeRecorder notices;
        QMetaObject::invokeMethod(c, "print");
        QTRY_VERIFY_WITH_TIMEOUT(c->isPrinting(), 20000);
        harness.settle();
        QCOMPARE(button->property("text").toString(), "Printing...");
        QVERIFY(!button->isEnabled());
        QVERIFY(harness.findInWindow("addRowButton")->isEnabled());
        keepPrintScreenPng(harness, QStringLiteral("print_screen_printing"));
        // One job a row, each followed by its pause on the manual clock.
        for (int job = 1; job <= 2; ++job) {
            QVERIFY(rig.device->waitForClosed(job, 30000));
            rig.settle();
            rig.clock().advance(1200);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPrinting(), 30000);
        harness.settle();
        QVERIFY(button->isEnabled());
        QCOMPARE(notices.notices.last(), QStringLiteral("Success|Labels printed successfully|2000"));
        QTRY_COMPARE_WITH_TIMEOUT(c->rows().size(), 1, 20000);
        QTRY_COMPARE(harness.findInWindow("rowBadge")->property("text").toString(), "1 rows");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Month-and-year mode: the picker opens on a month on, within ten
    // years; the chosen month's last day is stored and shown in month form.
    void expiryMonthYearPickFromTheScreen()
    {
        rig.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        auto* c = rig.open();
        const QVariantMap range = c->expiryRange(0);
        QCOMPARE(range.value("first").toDateTime(), QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        QCOMPARE(range.value("last").toDateTime(), QDateTime(QDate(2036, 3, 12), QTime(10, 0)));
        QCOMPARE(range.value("initial").toDateTime(), QDateTime(QDate(2026, 4, 14), QTime(10, 0)));
        c->setExpiryMonthYearOnly(true);
        QmlScreenHarness harness;
        QQuickItem* root = loadScreen(harness, c);
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(harness.findInWindow("expiryText")->property("text").toString(), "Select month");
        QMetaObject::invokeMethod(root, "pickExpiry", Q_ARG(QVariant, 0));
        QTRY_VERIFY_WITH_TIMEOUT(harness.findInWindow("monthYearOk"), 20000);
        auto* dialog = root->findChild<QObject*>(QStringLiteral("expiryMonthYearDialog"));
        QVERIFY(dialog);
        auto* state = dialog->property("state").value<QObject*>();
        QCOMPARE(state->property("year").toInt(), 2026);
        QCOMPARE(state->property("month").toInt(), 4);
        QMetaObject::invokeMethod(state, "chooseYear", Q_ARG(int, 2028));
        QMetaObject::invokeMethod(state, "chooseMonth", Q_ARG(int, 2));
        QMetaObject::invokeMethod(harness.findInWindow("monthYearOk"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(c->rows().at(0).expiryDate.has_value(), 20000);
        harness.settle(300);
        QCOMPARE(c->rows().at(0).expiryDate->date(), QDate(2028, 2, 29));
        QCOMPARE(harness.findInWindow("expiryText")->property("text").toString(),
            c->rows().at(0).expiryText(true));
        QCOMPARE(c->expiryRange(0).value("initial").toDateTime().date(), QDate(2028, 2, 29));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void templateOffersItsSwitches_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<bool>("monthYear");
        QTest::addColumn<bool>("contents");
        QTest::newRow("full compliance") << "full_compliance" << true << true;
        QTest::newRow("basic compliance") << "compliance_basic" << true << false;
        QTest::newRow("simple") << "simple" << false << false;
    }
    void templateOffersItsSwitches()
    {
        QFETCH(QString, templateId);
        QFETCH(bool, monthYear);
        QFETCH(bool, contents);
        auto* c = rig.open();
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        c->setSelectedTemplateId(templateId);
        QCOMPARE(c->selectedTemplateId(), templateId);
        harness.settle();
        QCOMPARE(harness.findInWindow("switch_Expiry as month & year")->isVisible(), monthYear);
        QCOMPARE(harness.findInWindow("switch_Print ingredients")->isVisible(), contents);
        QCOMPARE(harness.findInWindow("switch_Print allergens")->isVisible(), contents);
        QCOMPARE(harness.findInWindow("switch_Business name")->property("checked").toBool(),
            templateId == QLatin1String("full_compliance"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestLabelPrintScreen)
#include "tst_label_print_screen.moc"
