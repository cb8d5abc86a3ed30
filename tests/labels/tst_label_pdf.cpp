#include "Clock.h"
#include "CupsLabelPrintService.h"
#include "FakeLabelPrintService.h"
#include "LabelDriverPrinter.h"
#include "LabelPdfBuilder.h"
#include "LabelTestTypes.h"
#include "LoopbackPrinter.h"
#include "Preferences.h"
#include "PrivateCupsScheduler.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QtTest>

using labelprint::InstalledPrinter;
using labelprint::LabelDriverPrinter;
using labelprint::LabelPdfBuilder;
using labelprint::RollFormat;

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so 76 mm is about 215.4 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// A PDF read back: its pages' sizes in millimetres and their text.
struct ReadPdf {
    // Both lists are indexed by page and stay empty when the document could not be loaded.
    QList<QSizeF> pagesMm;
    QStringList texts;
};

// Bytes that are not a readable PDF give an empty result and no error, so callers check the number
// of pages or read the text with value(0).
ReadPdf readPdf(const QByteArray& bytes)
{
    ReadPdf out;
    // The document reads from this buffer, so the buffer is declared first and thereby destroyed
    // last. Its data must be set before it is opened, because QBuffer ignores setData while open.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return out;
    for (int page = 0; page < document.pageCount(); ++page) {
        out.pagesMm << document.pagePointSize(page) / kPointsPerMm;
        out.texts << document.getAllText(page).text();
    }
    return out;
}

// The second allergen is blank on purpose: a template that lists allergens must drop it and leave
// no trailing comma. Barcode, manufacturer and branch are not set here; the tests that need them
// fill them in on their own copy.
LabelData pdfSampleLabel()
{
    return LabelData { .productName = QStringLiteral("Sample Product"),
        .price = 99.0,
        .pluCode = QStringLiteral("1234567"),
        .netWeight = 250,
        .weightUnit = QStringLiteral("g"),
        .packagingDate = QDateTime(QDate(2025, 3, 5), QTime(9, 30)),
        .expiryDate = QDateTime(QDate(2025, 4, 4), QTime(0, 0)),
        .batchNumber = QStringLiteral("B001"),
        .fssaiLicense = QStringLiteral("12345678901234"),
        .ingredients = QStringLiteral("Sugar, wheat flour"),
        .allergens = QStringList { "Milk", " " },
        .storageInstructions = QStringLiteral("Store in a cool, dry place") };
}

// The gap lies between columns, so the default of 3 mm has no effect on a one-column roll: 76 x 51
// gives a page 76 mm wide.
RollFormat rollOf(double w, double h, int columns = 1, double gap = 3)
{
    return RollFormat { .labelWidthMm = w, .labelHeightMm = h, .columns = columns, .gapMm = gap };
}

} // namespace

// Label PDFs read back with Qt Pdf, and the driver route over a fake print
// service and a private CUPS scheduler.
class TestLabelPdf : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // LabelDriverPrinter gets the address of this member, so cleanup has to take the pointer back
    // before the object goes away.
    FakeLabelPrintService service;

private slots:
    void init()
    {
        // The environment is in place before the shared preferences are reset, and cleanup removes
        // it after resetting them again, so no test starts with another's settings.
        env = std::make_unique<TestEnv>();
        Preferences::resetShared();
        // Assigning a new value clears recorded jobs, dialogs and installed printers while the
        // object keeps its address.
        service = FakeLabelPrintService();
        LabelDriverPrinter::setPrintService(&service);
    }
    void cleanup()
    {
        LabelDriverPrinter::setPrintService(nullptr);
        Preferences::resetShared();
        env.reset();
    }

    // ---- the document ----

    void pagesAreRollRows_data()
    {
        QTest::addColumn<RollFormat>("roll");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("heightMm");
        // A page is one row of the roll. Its width is columns x label width plus the gaps between
        // them, and the number of pages is labels / columns rounded up. For 3 across with 4 labels
        // that is 3 x 38 + 2 x 2 = 118 mm and 2 pages.
        QTest::newRow("one 76 x 51") << rollOf(76, 51) << 1 << 1 << 76.0 << 51.0;
        QTest::newRow("3 across, 4 labels") << rollOf(38, 25, 3, 2) << 4 << 2 << 118.0 << 25.0;
        QTest::newRow("2 across, no gap") << rollOf(50, 30, 2, 0) << 2 << 1 << 100.0 << 30.0;
        QTest::newRow("2 across, 3 mm gap") << rollOf(50, 30, 2, 3) << 3 << 2 << 103.0 << 30.0;
        QTest::newRow("4 x 6 inches") << rollOf(102, 152) << 2 << 2 << 102.0 << 152.0;
    }
    // Checks the size twice: in the finished PDF, where rounding to points needs a wide tolerance,
    // and in the page format itself, which must match to 0.01 mm and have no margins.
    void pagesAreRollRows()
    {
        QFETCH(RollFormat, roll);
        QFETCH(int, labels);
        QFETCH(int, pages);
        QFETCH(double, widthMm);
        QFETCH(double, heightMm);
        const QList<LabelData> all(labels, pdfSampleLabel());
        const ReadPdf pdf = readPdf(QCoro::waitFor(LabelPdfBuilder::build(roll, all, "simple")));
        QCOMPARE(pdf.pagesMm.size(), pages);
        // Page boxes are written in whole points.
        for (const QSizeF& page : pdf.pagesMm) {
            // For 76 mm, 215.4 points become 215, which reads back as about 75.8 mm. Rounding to a
            // whole point shifts a size by less than 0.36 mm, so 0.5 mm is enough room.
            QVERIFY2(qAbs(page.width() - widthMm) < 0.5, qPrintable(QString::number(page.width())));
            QVERIFY2(
                qAbs(page.height() - heightMm) < 0.5, qPrintable(QString::number(page.height())));
        }
        const QSizeF format
            = LabelPdfBuilder::pageFormatFor(roll).fullRect(QPageLayout::Millimeter).size();
        QVERIFY(qAbs(format.width() - widthMm) < 0.01 && qAbs(format.height() - heightMm) < 0.01);
        QCOMPARE(LabelPdfBuilder::pageFormatFor(roll).margins(), QMarginsF(0, 0, 0, 0));
        // The last page of a part-filled row holds only its labels.
        const int onLast = labels - (pages - 1) * roll.columns;
        // Counting the product name counts the labels. With 4 labels on 2 pages of 3 columns, 4 -
        // 1 x 3 = 1 label is left for the last page.
        QCOMPARE(pdf.texts.last().count(QStringLiteral("Sample Product")), onLast);
    }

    // An empty list gives empty bytes, not a PDF with a blank page.
    void noLabelsNoDocument()
    {
        QVERIFY(LabelPdfBuilder::buildNow(rollOf(76, 51), {}, "simple").isEmpty());
    }

    // The rows fit the smaller of width / 50 and height / 25, held between 0.8 and 1. So 45 x 30
    // gives 0.9 from its width, 76 x 22 gives 0.88 from its height, 30 x 15 would give 0.6 and is
    // raised to 0.8, and 102 x 152 is cut to 1.
    void textScale_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("scale");
        QTest::newRow("50 x 25") << 50.0 << 25.0 << 1.0;
        QTest::newRow("40 x 20") << 40.0 << 20.0 << 0.8;
        QTest::newRow("30 x 15") << 30.0 << 15.0 << 0.8;
        QTest::newRow("102 x 152") << 102.0 << 152.0 << 1.0;
        QTest::newRow("45 x 30") << 45.0 << 30.0 << 0.9;
        QTest::newRow("76 x 22") << 76.0 << 22.0 << 0.88;
    }
    void textScale()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(double, scale);
        QVERIFY(qFuzzyCompare(LabelPdfBuilder::_scaleFor(w, h), scale));
    }

    // The header shrinks with the label's height: two lines at 40 mm, one joined line at 25 and 22
    // mm, and the business name alone at 20 mm. The rows do not pin the exact heights between
    // those values where the form changes.
    void headerLines_data()
    {
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<double>("heightMm");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("both at 51 mm") << "Biz"
                                       << "Main" << 51.0 << QStringList { "Biz", "Main" };
        QTest::newRow("both at 40 mm") << "Biz"
                                       << "Main" << 40.0 << QStringList { "Biz", "Main" };
        // The spaces around the name must be trimmed before joining, or they would show up in
        // front of the dash.
        QTest::newRow("both at 25 mm") << " Biz "
                                       << "Main" << 25.0 << QStringList { "Biz - Main" };
        QTest::newRow("both at 22 mm") << "Biz"
                                       << "Main" << 22.0 << QStringList { "Biz - Main" };
        QTest::newRow("both at 20 mm") << "Biz"
                                       << "Main" << 20.0 << QStringList { "Biz" };
        // A blank business name counts as missing, so the branch takes the one line that is left
        // at this height.
        QTest::newRow("branch alone at 20 mm") << "  "
                                               << "Main" << 20.0 << QStringList { "Main" };
        QTest::newRow("neither") << ""
                                 << " " << 51.0 << QStringList();
    }
    void headerLines()
    {
        QFETCH(QString, business);
        QFETCH(QString, branch);
        QFETCH(double, heightMm);
        QFETCH(QStringList, lines);
        QCOMPARE(LabelPdfBuilder::headerLines(business, branch, heightMm), lines);
    }

    // A barcode that is present decides the result even when nothing of it can be used; the PLU is
    // taken only when the label has no barcode value at all.
    void barcodeText_data()
    {
        QTest::addColumn<QString>("barcode"); // "<none>": no barcode at all
        QTest::addColumn<QString>("plu");
        QTest::addColumn<QString>("code");
        // An empty barcode is a value, unlike a missing one, and so it suppresses the PLU.
        QTest::newRow("empty barcode with a PLU") << ""
                                                  << "1234"
                                                  << "<none>";
        QTest::newRow("PLU without barcode") << "<none>"
                                             << "1234"
                                             << "1234";
        QTest::newRow("barcode wins") << " 5012345 "
                                      << "1234"
                                      << "5012345";
        // The escape takes exactly four hex digits, so the text is 12, an accented e, 34 and a
        // newline. Dropping the letter and the newline leaves 1234.
        QTest::newRow("outside printable ASCII dropped") << "12\u00e934\n"
                                                         << ""
                                                         << "1234";
        // Filtering removes both letters, and the result is no code, not a fall back to the PLU.
        QTest::newRow("nothing printable") << "\u00e9\u00e8"
                                           << "1234"
                                           << "<none>";
    }
    void barcodeText()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, plu);
        QFETCH(QString, code);
        LabelData label = pdfSampleLabel();
        label.pluCode = plu;
        // The placeholder becomes an absent optional, while an empty cell stays an empty string;
        // the first two rows depend on that difference.
        label.barcode
            = barcode == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(barcode);
        QCOMPARE(LabelPdfBuilder::_code(label).value_or(QStringLiteral("<none>")), code);
        // The code is printed under the bars only when there is one.
        const ReadPdf pdf = readPdf(LabelPdfBuilder::buildNow(rollOf(76, 51), { label }, "simple"));
        QCOMPARE(pdf.texts.size(), 1);
        // With no code expected, the PLU must not show on the label either. An empty PLU would be
        // found in any text, so the placeholder is searched for in its place.
        if (code != QLatin1String("<none>"))
            QVERIFY2(pdf.texts[0].contains(code), qPrintable(pdf.texts[0]));
        else
            QVERIFY2(!pdf.texts[0].contains(plu.isEmpty() ? QStringLiteral("<none>") : plu),
                qPrintable(pdf.texts[0]));
    }

    // The present column lists texts a template must print, and the absent column texts that
    // belong to richer templates or to another format. Both are needed, since a template that
    // printed everything would pass the first check alone.
    void templatesPrintTheirLines_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("simple") << "simple"
                                << QStringList { "Sample Product", "MRP 99.00", "Net Wt: 250g",
                                       "Pkd: 05-03-2025" }
                                << QStringList { "FSSAI", "Batch" };
        QTest::newRow("compliance basic")
            << "compliance_basic"
            << QStringList { "MRP 99.00", "Net Wt: 250g", "Pkd: 05-03-2025", "Exp: 04-04-2025",
                   "Batch: B001", "FSSAI Lic. No: 12345678901234" }
            << QStringList { "Ingredients", "Allergens", "Storage" };
        // The absent entry ends in a comma: it would match if the blank second allergen were
        // joined to the list.
        QTest::newRow("full compliance")
            << "full_compliance"
            << QStringList { "FSSAI Lic. No: 12345678901234", "Ingredients: Sugar, wheat flour",
                   "Allergens: Milk", "Storage: Store in a cool, dry place" }
            << QStringList { "Allergens: Milk," };
        // This template prints the bare price and weight, without the labels that the others put
        // before them.
        QTest::newRow("retail") << "retail" << QStringList { "Sample Product", "99.00", "250g" }
                                << QStringList { "MRP", "Pkd" };
        QTest::newRow("minimal") << "minimal" << QStringList { "Sample Product", "MRP 99.00" }
                                 << QStringList { "Net Wt", "Pkd" };
        // An id that matches no template gives the simple one and not an error or an empty label.
        QTest::newRow("unknown is simple")
            << "shelf" << QStringList { "Net Wt: 250g", "Pkd: 05-03-2025" }
            << QStringList { "FSSAI" };
    }
    void templatesPrintTheirLines()
    {
        QFETCH(QString, templateId);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // The tallest roll of the tests is used here, so that lack of room is not a reason for a
        // line to be missing.
        const ReadPdf pdf = readPdf(
            LabelPdfBuilder::buildNow(rollOf(102, 152), { pdfSampleLabel() }, templateId));
        QCOMPARE(pdf.texts.size(), 1);
        // Line breaks and runs of spaces collapse to one space, so a line that was wrapped on the
        // label still matches its one-line form.
        const QString text = pdf.texts[0].simplified();
        for (const QString& line : present)
            QVERIFY2(text.contains(line), qPrintable(line + " not in: " + text));
        for (const QString& line : absent)
            QVERIFY2(!text.contains(line), qPrintable(line + " in: " + text));
    }

    // Carries the header rule through to the printed text. At 51 mm the names stand on separate
    // lines, so the joined form must be missing; at 20 mm the branch must not appear at all.
    void headerOnTheLabel_data()
    {
        QTest::addColumn<double>("heightMm");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("missing");
        QTest::newRow("51 mm") << 51.0 << "Brelvo Foods"
                               << "Brelvo Foods - Main";
        QTest::newRow("25 mm") << 25.0 << "Brelvo Foods - Main"
                               << "<none>";
        QTest::newRow("20 mm") << 20.0 << "Brelvo Foods"
                               << "Main";
    }
    void headerOnTheLabel()
    {
        QFETCH(double, heightMm);
        QFETCH(QString, expected);
        QFETCH(QString, missing);
        LabelData label = pdfSampleLabel();
        label.productName = QStringLiteral("Tea");
        label.manufacturerName = QStringLiteral("Brelvo Foods");
        label.branchName = QStringLiteral("Main");
        label.manufacturerAddress = QStringLiteral(" 12 Market Road ");
        const ReadPdf pdf
            = readPdf(LabelPdfBuilder::buildNow(rollOf(76, heightMm), { label }, "minimal"));
        // value(0) gives an empty string when the PDF could not be read, so the test fails at the
        // next check instead of indexing past the end. The address is expected at all three
        // heights, also where the branch has been dropped.
        const QString text = pdf.texts.value(0).simplified();
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY2(!text.contains(missing), qPrintable(text));
        QVERIFY2(text.contains("12 Market Road"), qPrintable(text));
    }

    // ---- the driver route ----

    void printMethod_data()
    {
        // Just the exact text "driver" selects the driver route. Another case, a typo, a missing
        // entry or a value that is not text all lead to "direct", so a damaged setting does not
        // stop loading.
        QTest::addColumn<QString>("stored"); // JSON text; empty: absent
        QTest::addColumn<QString>("method");
        QTest::newRow("driver") << "\"driver\""
                                << "driver";
        QTest::newRow("capitalised") << "\"Driver\""
                                     << "direct";
        QTest::newRow("misspelt") << "\"drivr\""
                                  << "direct";
        QTest::newRow("absent") << ""
                                << "direct";
        QTest::newRow("not text") << "true"
                                  << "direct";
    }
    void printMethod()
    {
        QFETCH(QString, stored);
        QFETCH(QString, method);
        // The stored value is wrapped in an array to get a complete JSON document, and then taken
        // out again: true is parsed as [true] and stored as a boolean. An empty cell writes
        // nothing, which leaves the key absent.
        if (!stored.isEmpty())
            Preferences::instance().setValue(LabelDriverPrinter::methodKey,
                QJsonDocument::fromJson("[" + stored.toUtf8() + "]").array().at(0));
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::loadMethod()), method);
    }

    void driverSettingsRoundTrip()
    {
        // Reading before saving pins the defaults: an empty printer name, and the roll's own page
        // size instead of the driver's paper.
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::loadPrinterName()), QString());
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::loadUseDriverPaper()), false);
        QVERIFY(QCoro::waitFor(LabelDriverPrinter::saveMethod("driver")));
        QVERIFY(QCoro::waitFor(LabelDriverPrinter::savePrinterName("Zebra GK420d")));
        QVERIFY(QCoro::waitFor(LabelDriverPrinter::saveUseDriverPaper(true)));
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::loadMethod()), QStringLiteral("driver"));
        QCOMPARE(
            QCoro::waitFor(LabelDriverPrinter::loadPrinterName()), QStringLiteral("Zebra GK420d"));
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::loadUseDriverPaper()), true);
        // Reads the raw preference to pin its key and its boolean type; a change to either would
        // pass the round trip above but lose settings already stored.
        QCOMPARE(Preferences::instance().value("label_driver_use_printer_paper"), QJsonValue(true));
    }

    // Covers which printer gets the job, what the caller is told and whether a dialog opens. With
    // direct printing a printer must be found by name first; without it the dialog takes over and
    // the saved name is not needed.
    void driverPrint_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QStringList>("installed"); // names; ids are "name#position"
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("given"); // "<none>": read the saved name
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<bool>("dialogAccepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("jobTo"); // printer id of the one job, or empty for none
        QTest::addColumn<int>("dialogs");

        const QStringList two { "Office", "Zebra" };
        // The fake's ids carry the position in the list, so "Zebra#1" shows that the second
        // printer was chosen and that the job went to its id, not to its name.
        QTest::newRow("saved printer") << true << two << "Zebra"
                                       << "<none>" << true << true << "<none>"
                                       << "Zebra#1" << 0;
        // A name passed to the call goes before the saved one.
        QTest::newRow("given wins") << true << two << "Zebra"
                                    << "Office" << true << true << "<none>"
                                    << "Office#0" << 0;
        QTest::newRow("not installed")
            << true << two << "Brother"
            << "<none>" << true << true
            << "Printer \"Brother\" was not found. Check it is installed and turned on."
            << "" << 0;
        QTest::newRow("names match exactly")
            << true << two << "zebra"
            << "<none>" << true << true
            << "Printer \"zebra\" was not found. Check it is installed and turned on."
            << "" << 0;
        // Names need not be unique. The ids tell the two printers apart, and the first match gets
        // the job.
        QTest::newRow("same name twice: the first")
            << true << QStringList { "Zebra", "Zebra" } << "Zebra"
            << "<none>" << true << true << "<none>"
            << "Zebra#0" << 0;
        QTest::newRow("no name")
            << true << two << ""
            << "<none>" << true << true
            << "No label printer selected. Choose one in Label Printer Settings."
            << "" << 0;
        // The job does reach the service here; it is the service's refusal that turns into the
        // message.
        QTest::newRow("driver refuses")
            << true << two << "Zebra"
            << "<none>" << false << true << "The printer driver did not accept the print job."
            << "Zebra#1" << 0;
        QTest::newRow("dialog, printed") << false << QStringList() << ""
                                         << "<none>" << true << true << "<none>"
                                         << "" << 1;
        // A cancelled dialog still counts as shown, and the caller gets a message where a printed
        // one gives none.
        QTest::newRow("dialog, cancelled") << false << QStringList() << ""
                                           << "<none>" << true << false << "Printing was cancelled."
                                           << "" << 1;
    }
    void driverPrint()
    {
        QFETCH(bool, direct);
        QFETCH(QStringList, installed);
        QFETCH(QString, saved);
        QFETCH(QString, given);
        QFETCH(bool, accepts);
        QFETCH(bool, dialogAccepted);
        QFETCH(QString, message);
        QFETCH(QString, jobTo);
        QFETCH(int, dialogs);
        service.direct = direct;
        service.accepts = accepts;
        service.dialogAccepted = dialogAccepted;
        // The position is added to the name so that printers with the same name still get
        // different ids.
        for (qsizetype i = 0; i < installed.size(); ++i)
            service.installed << InstalledPrinter { installed[i],
                installed[i] + "#" + QString::number(i) };
        QVERIFY(QCoro::waitFor(LabelDriverPrinter::savePrinterName(saved)));
        const RollFormat roll = rollOf(50, 30, 2, 3);
        const QByteArray pdf = LabelPdfBuilder::buildNow(roll, { pdfSampleLabel() }, "simple");
        // An empty optional means success and a text is the message for the user, which is why
        // value_or turns success into the table's placeholder.
        const auto result
            = QCoro::waitFor(LabelDriverPrinter::print(roll, pdf, QStringLiteral("Labels"),
                given == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(given)));
        QCOMPARE(result.value_or(QStringLiteral("<none>")), message);
        QCOMPARE(service.dialogs.size(), dialogs);
        if (jobTo.isEmpty()) {
            QVERIFY(service.jobs.isEmpty());
            return;
        }
        QCOMPARE(service.jobs.size(), 1);
        QCOMPARE(service.jobs[0].printerId, jobTo);
        QCOMPARE(service.jobs[0].jobName, QStringLiteral("Labels"));
        // The bytes must arrive unchanged, so the size and content checked in the document tests
        // also hold for what the printer is sent.
        QCOMPARE(service.jobs[0].pdf, pdf);
        // The page format describes the whole row and not one label: 2 x 50 + 3 = 103 mm.
        QVERIFY(
            service.jobs[0].pageFormat.fullRect(QPageLayout::Millimeter).size() == QSizeF(103, 30));
        QVERIFY(!service.jobs[0].useDriverPaper);
    }

    // The first call leaves the flag out and takes the saved true; the second passes false, which
    // wins over the saved value for that job.
    void driverPaperFlag()
    {
        service.installed = { InstalledPrinter { "Zebra", "Zebra" } };
        QVERIFY(QCoro::waitFor(LabelDriverPrinter::saveUseDriverPaper(true)));
        QCOMPARE(QCoro::waitFor(
                     LabelDriverPrinter::print(rollOf(76, 51), "%PDF", "Test label", "Zebra")),
            std::nullopt);
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::print(
                                    rollOf(76, 51), "%PDF", "Test label", "Zebra", false))
                     .value_or("<none>"),
            QStringLiteral("<none>"));
        QCOMPARE(service.jobs.size(), 2);
        QVERIFY(service.jobs[0].useDriverPaper);
        QVERIFY(!service.jobs[1].useDriverPaper);
        QCOMPARE(service.jobs[1].jobName, QStringLiteral("Test label"));
    }

    // Print hands the failure back as a message, while listing printers and asking for direct
    // printing log a warning and answer with an empty list and false. A caller of those two cannot
    // tell a failure from a real empty answer except by the log.
    void aFailingServiceIsReported()
    {
        service.failure = QStringLiteral("spooler stopped");
        // The expected warning has to be registered before the call that logs it. Qt Test also
        // fails the test if the message does not come, so this checks the text as well.
        QTest::ignoreMessage(QtWarningMsg, "LabelDriverPrinter: print failed: spooler stopped");
        QCOMPARE(
            QCoro::waitFor(LabelDriverPrinter::print(rollOf(76, 51), "%PDF", "Labels", "Zebra")),
            std::optional<QString>("Print failed: spooler stopped"));
        QTest::ignoreMessage(
            QtWarningMsg, "LabelDriverPrinter: could not list printers: spooler stopped");
        QVERIFY(QCoro::waitFor(LabelDriverPrinter::listPrinters()).isEmpty());
        QTest::ignoreMessage(
            QtWarningMsg, "LabelDriverPrinter: could not query printing support: spooler stopped");
        QVERIFY(!QCoro::waitFor(LabelDriverPrinter::supportsDirectPrint()));
    }

    void cupsJobOptions()
    {
        using labelprint::CupsLabelPrintService;
        // The 3.5 mm gap makes the width 2 x 50 + 3.5 = 103.5 mm. The option must keep that
        // fraction and still write the whole height as 30, without decimals.
        const QPageLayout page = LabelPdfBuilder::pageFormatFor(rollOf(50, 30, 2, 3.5));
        QCOMPARE(CupsLabelPrintService::jobOptions(page, false),
            (QList<QPair<QByteArray, QByteArray>> { { "media", "Custom.103.5x30mm" } }));
        // With the driver's paper no media option is sent, which leaves the size to the queue's
        // own setting.
        QVERIFY(CupsLabelPrintService::jobOptions(page, true).isEmpty());
    }

    // One PDF job per call reaches the printer behind a private scheduler.
    void cupsSchedulerTakesOnePdfPerCall()
    {
        // The device is declared before the scheduler and so outlives it; the queue prints to its
        // port.
        LoopbackPrinter device;
        QVERIFY(device.start());
        PrivateCupsScheduler scheduler;
        // start() returns the reason it could not run, or an empty text on success. A machine
        // without a usable scheduler skips the test instead of failing it.
        const QString gap = scheduler.start();
        if (!gap.isEmpty())
            QSKIP(qPrintable("no private CUPS scheduler: " + gap));
        QVERIFY(scheduler.addLoopbackQueue(QStringLiteral("LabelZebra"), device.port()));
        // Removes the fake that init installed, so the calls below reach CUPS.
        LabelDriverPrinter::setPrintService(nullptr);

        QVERIFY(QCoro::waitFor(LabelDriverPrinter::supportsDirectPrint()));
        QStringList names;
        for (const InstalledPrinter& p : QCoro::waitFor(LabelDriverPrinter::listPrinters()))
            names << p.name;
        // The list must hold the private queue and nothing else, so a printer of the host machine
        // that slipped in would fail here.
        QCOMPARE(names, QStringList { "LabelZebra" });

        QVERIFY(QCoro::waitFor(LabelDriverPrinter::savePrinterName("LabelZebra")));
        const RollFormat roll = rollOf(50, 30, 2, 3);
        // The two documents differ in template and number of labels, so a swapped or repeated job
        // would show. Two labels on a two-column roll still make one page.
        const QByteArray first
            = LabelPdfBuilder::buildNow(roll, { pdfSampleLabel(), pdfSampleLabel() }, "simple");
        const QByteArray second = LabelPdfBuilder::buildNow(roll, { pdfSampleLabel() }, "minimal");
        // No printer is passed, so the name saved above is used.
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::print(roll, first)), std::nullopt);
        // Waiting for the first job to end before sending the second fixes the order of the
        // captures.
        QVERIFY(device.waitForClosed(1, 60000));
        QCOMPARE(QCoro::waitFor(LabelDriverPrinter::print(roll, second)), std::nullopt);
        QVERIFY(device.waitForClosed(2, 60000));
        // The device must receive exactly the bytes that were built, one connection for each call,
        // with no conversion on the way.
        QCOMPARE(device.captures(), (QList<QByteArray> { first, second }));
        const ReadPdf printed = readPdf(device.captures()[0]);
        QCOMPARE(printed.pagesMm.size(), 1);
        QVERIFY(qAbs(printed.pagesMm[0].width() - 103) < 0.5
            && qAbs(printed.pagesMm[0].height() - 30) < 0.5);

        // The queue is called LabelZebra, so a part of its name must not match, just as a
        // different case does not.
        QCOMPARE(QCoro::waitFor(
                     LabelDriverPrinter::print(roll, first, "Labels", QStringLiteral("Zebra"))),
            std::optional<QString>(
                "Printer \"Zebra\" was not found. Check it is installed and turned on."));
        // The count is still 2: the call with the unknown name ended before it opened a
        // connection.
        QCOMPARE(device.connectionCount(), 2);
    }
};

QTEST_MAIN(TestLabelPdf)
#include "tst_label_pdf.moc"
