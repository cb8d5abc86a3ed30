/*
 * Checks when a live label preview redraws and what its panels show, without a printer and without
 * waiting on real time. Before each test a fake print service and a manually advanced clock are
 * installed globally, so the preview state and the QML panels reach both without being handed
 * them. State tests feed inputs in, move the clock and compare the service's draw count, which
 * rises when a draw is requested rather than when it ends. Panel tests load QML through a harness,
 * find items by name, compare visible texts and keep a picture of some screens. Anything delivered
 * through the event loop must be awaited or settled before it is checked.
 */
#include "Clock.h"
#include "FakeLabelPrintService.h"
#include "LabelDriverPrinter.h"
#include "LabelPdfPreviewState.h"
#include "LabelPreviewFace.h"
#include "LabelPreviewValues.h"
#include "LabelTestTypes.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using labelprint::LabelDriverPrinter;
using labelprint::LabelPdfPreviewState;
using labelprint::LabelPreviewFace;
using labelprint::RollFormat;

namespace {

// Only the name varies between callers, so two labels with different names differ in nothing else
// that could cause a redraw. Allergens are left unset, which lets the redraw test count adding one
// as a change, and the expiry date is set because that same test dereferences it.
LabelData screenLabel(const QString& name = QStringLiteral("Darjeeling Tea"))
{
    return LabelData { .productName = name,
        .price = 150.0,
        .pluCode = QStringLiteral("#W12300000750020000"),
        .barcode = QStringLiteral("#W12300000750020000"),
        .netWeight = 750,
        .weightUnit = QStringLiteral("g"),
        .packagingDate = QDateTime(QDate(2026, 1, 1), QTime(9, 5)),
        .expiryDate = QDateTime(QDate(2026, 2, 1), QTime(0, 0)),
        .batchNumber = QStringLiteral("BATCH-20260101-0905"),
        .fssaiLicense = QStringLiteral("10012345000123"),
        .manufacturerName = QStringLiteral("Brelvo Foods"),
        .branchName = QStringLiteral("Main") };
}

// QVERIFY returns only from the function it stands in. A failed save therefore marks the running
// test as failed, but the caller carries on with its next line.
void keepLabelPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("labels"), name));
}

// Walks the item tree depth first, adding a parent's text before those of its children, so the
// result follows child order and can be compared by position. A null item gives an empty list, so
// a mistyped item name shows up as missing text rather than a crash.
QStringList shownTexts(QQuickItem* item)
{
    QStringList out;
    // Stopping at a hidden item skips its whole subtree, so texts of layouts that are loaded but
    // not shown stay out of the list.
    if (!item || !item->isVisible())
        return out;
    // Items without a text property return an invalid variant. Reading by property name covers
    // text items and controls alike, without needing their C++ types.
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : item->childItems())
        out << shownTexts(child);
    return out;
}

// The keys are the ones the panels' QML reads, as the inline QML in the fallback test also spells
// them. The description is derived from the name: "Simple" gives "Simple layout".
QVariantMap templateMap(const QString& id, const QString& name, bool fssai)
{
    return { { "id", id }, { "name", name }, { "description", name + " layout" },
        { "is_fssai_compliant", fssai } };
}

QVariantMap sizeMap(const QString& id, const QString& name)
{
    return { { "id", id }, { "name", name } };
}

} // namespace

// The live PDF preview's redraw rules on the manual clock, and the preview
// panels offscreen.
class TestLabelScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    // Qt Test runs all test functions on one object, so this outlives a single test. init()
    // assigns a new value to it, which resets counts and switches while its address stays the
    // same.
    FakeLabelPrintService service;

    // Gives queued work ten chances to run, since one handled event may post another. It suits
    // checks that nothing happens, where there is no condition for QTRY to wait on.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        // The fixed day, 5 March 2026, is where the expected "5/3/2026" texts come from. Changing
        // it means changing those rows too.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Clock::setInstance(clock.get());
        service = FakeLabelPrintService();
        LabelDriverPrinter::setPrintService(&service);
    }
    void cleanup()
    {
        // Runs after failed tests as well. Both global pointers are cleared before the clock is
        // destroyed, so neither is left pointing at a dead object or carried into the next test.
        LabelDriverPrinter::setPrintService(nullptr);
        Clock::setInstance(nullptr);
        clock.reset();
    }

    // ---- redraws ----

    void aBurstOfEditsDrawsOnce()
    {
        LabelPdfPreviewState state;
        state.setInputs(screenLabel(), RollFormat(), "simple");
        state.start();
        QCOMPARE(service.draws, 1); // at once when shown
        // The request is counted at once, but its picture arrives through the event loop. That is
        // why this line waits while the count above does not.
        QTRY_VERIFY(!state.busy());
        QVERIFY(!state.picture().isEmpty());
        // Three edits 100 ms apart, within 250 ms of each other.
        const QStringList typed { "D", "Da", "Dar" };
        // The edits fall at 0, 100 and 200 ms, with no advance after the last one. If an edit did
        // not restart the wait, a draw would come at 250 ms, only 50 ms after "Dar", and the 249
        // ms step below would catch it.
        for (const QString& name : typed) {
            state.setInputs(screenLabel(name), RollFormat(), "simple");
            if (name != typed.last())
                clock->advance(100);
        }
        QCOMPARE(service.draws, 1);
        // Checks the edge of the delay: 249 ms after the last edit nothing is drawn, and one more
        // millisecond triggers the draw.
        clock->advance(249);
        QCOMPARE(service.draws, 1);
        clock->advance(1);
        QCOMPARE(service.draws, 2);
        QCOMPARE(state.data().productName, QStringLiteral("Dar"));
        // A long quiet stretch shows that the earlier edits left no timers behind to fire later.
        clock->advance(1000);
        QCOMPARE(service.draws, 2);
    }

    // Each row pairs a change with whether it should cost a draw. The rows marked false matter as
    // much as the others, because they pin down which inputs are left out of the comparison.
    void onlyWhatPrintsRedraws_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("redraws");
        QTest::newRow("packing date") << "packing date" << false;
        QTest::newRow("row gap") << "row gap" << false;
        QTest::newRow("shift") << "shift" << false;
        // "nothing" matches no branch in the test, so identical inputs are set twice and must not
        // count as an edit.
        QTest::newRow("the same label again") << "nothing" << false;
        QTest::newRow("price") << "price" << true;
        QTest::newRow("gap across") << "gap" << true;
        QTest::newRow("columns") << "columns" << true;
        QTest::newRow("template") << "template" << true;
        QTest::newRow("allergens") << "allergens" << true;
        QTest::newRow("expiry") << "expiry" << true;
    }
    void onlyWhatPrintsRedraws()
    {
        QFETCH(QString, change);
        QFETCH(bool, redraws);
        LabelPdfPreviewState state;
        LabelData label = screenLabel();
        RollFormat roll;
        QString templateId = QStringLiteral("simple");
        state.setInputs(label, roll, templateId);
        state.start();
        if (change == "packing date")
            label.packagingDate = label.packagingDate.addDays(1);
        else if (change == "row gap")
            roll.rowGapMm = 5;
        else if (change == "shift")
            roll.shiftXMm = -2;
        else if (change == "price")
            label.price = 151;
        else if (change == "gap")
            roll.gapMm = 2;
        else if (change == "columns")
            roll.columns = 2;
        else if (change == "template")
            templateId = QStringLiteral("retail");
        else if (change == "allergens")
            label.allergens = QStringList { "Milk" };
        else if (change == "expiry")
            label.expiryDate = label.expiryDate->addDays(1);
        // Everything is passed again, with one value altered at most, so the state itself has to
        // work out whether the change matters.
        state.setInputs(label, roll, templateId);
        clock->advance(LabelPdfPreviewState::debounceMs);
        // The first draw comes from start(), so a change that redraws makes the total 2 and one
        // that does not leaves it at 1. Counting at the request means held or unfinished pictures
        // play no part here.
        QCOMPARE(service.draws, redraws ? 2 : 1);
    }

    // Draws may finish in a different order from the one they were requested in. The test holds
    // two, releases the newer first and then the older, and expects the newer picture to stay.
    void anOvertakenDrawChangesNothing()
    {
        service.holdDraws = true;
        LabelPdfPreviewState state;
        state.setInputs(screenLabel(), RollFormat(), "simple");
        state.start();
        state.setInputs(screenLabel("Second"), RollFormat(), "simple");
        clock->advance(LabelPdfPreviewState::debounceMs);
        QCOMPARE(service.draws, 2);
        // Created after both requests, so the spy counts only pictures that arrive from the
        // releases below. The argument of release() is the draw's position in request order,
        // starting at 0.
        QSignalSpy pictures(&state, &LabelPdfPreviewState::pictureChanged);
        service.release(1);
        QTRY_COMPARE(pictures.size(), 1);
        QVERIFY(!state.busy());
        const QByteArray newest = state.png();
        QVERIFY(!newest.isEmpty());
        service.release(0); // the first draw ends last and is dropped
        // Without this the comparisons could pass simply because the late result had not been
        // delivered yet.
        settle();
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(state.png(), newest);
        // Two draws were requested, so the generation stays at 2; the late result of the first
        // does not move it.
        QCOMPARE(state.generation(), 2);
    }

    // The state is destroyed while its draw is still held, and the result is released only
    // afterwards. Passing mostly means getting through the settling without a crash; the count of
    // 1 confirms that there was a draw to outlive it. start() draws here without any inputs having
    // been set.
    void aPanelGoneBeforeItsDrawIsLeftAlone()
    {
        service.holdDraws = true;
        auto state = std::make_unique<LabelPdfPreviewState>();
        state->start();
        state.reset();
        service.release(0);
        settle();
        QCOMPARE(service.draws, 1);
    }

    // Failure is expected straight after start(), with no waiting, because the service is never
    // asked to draw. A later edit does not clear it, so the fallback stays up instead of
    // flickering on each change.
    void withoutARasteriserTheFallbackShowsAtOnce()
    {
        service.rasterises = false;
        LabelPdfPreviewState state;
        state.start();
        QVERIFY(state.failed());
        QVERIFY(!state.busy());
        QCOMPARE(service.draws, 0);
        state.setInputs(screenLabel("Other"), RollFormat(), "retail");
        clock->advance(LabelPdfPreviewState::debounceMs);
        QVERIFY(state.failed());
        QVERIFY(state.picture().isEmpty());
    }

    void aFailedDrawFallsBackUntilOneSucceeds()
    {
        service.failure = QStringLiteral("no memory");
        LabelPdfPreviewState state;
        // Has to be registered before the draw starts. Qt Test also fails the test if this exact
        // warning never appears, so the line checks the wording as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, "LabelPdfPreview: could not draw preview: no memory");
        state.start();
        QTRY_VERIFY(state.failed());
        QVERIFY(!state.busy());
        service.failure.clear();
        // Clearing the fault is not enough by itself; a changed label is needed to request another
        // draw, and its success is what ends the failed state.
        state.setInputs(screenLabel("Again"), RollFormat(), "simple");
        clock->advance(LabelPdfPreviewState::debounceMs);
        QTRY_VERIFY(!state.failed());
        QVERIFY(state.picture().startsWith(QStringLiteral("data:image/png;base64,")));
        const QImage picture = QImage::fromData(state.png(), "PNG");
        // One roll row of 76 x 51 mm, drawn at twice its size in points.
        QVERIFY(qAbs(picture.width() / double(picture.height()) - 76.0 / 51.0) < 0.02);
    }

    // A default RollFormat reads as 76 × 51 mm with one across. The 50.5 × 30 row shows that a
    // fraction is kept while a whole number gets no decimals.
    void captions_data()
    {
        QTest::addColumn<bool>("guide");
        QTest::addColumn<RollFormat>("roll");
        QTest::addColumn<QString>("caption");
        QTest::newRow("guide")
            << true << RollFormat()
            << "Guide for 76 × 51 mm · 1 across. The printer draws its own simpler text layout.";
        QTest::newRow("driver") << false << RollFormat()
                                << "What will print: 76 × 51 mm · 1 across. Shows one roll row.";
        QTest::newRow("three across")
            << false << RollFormat { .labelWidthMm = 50.5, .labelHeightMm = 30, .columns = 3 }
            << "What will print: 50.5 × 30 mm · 3 across. Shows one roll row.";
    }
    void captions()
    {
        QFETCH(bool, guide);
        QFETCH(RollFormat, roll);
        QFETCH(QString, caption);
        LabelPdfPreviewState state;
        state.setIsGuide(guide);
        // start() is not called, so the caption depends on the inputs and the guide flag alone and
        // is available before anything is drawn.
        state.setInputs(screenLabel(), roll, "simple");
        QCOMPARE(state.caption(), caption);
    }

    // The 4x6 ratio is the rounded 0.67, not 4/6, and QCOMPARE on doubles is too strict to accept
    // one for the other. An id such as "custom" gets ratio 2.0 with margin 16, whereas "2x1" has
    // the same ratio but margin 12.
    void faceProportions_data()
    {
        QTest::addColumn<QString>("sizeId");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("margin");
        QTest::newRow("3x2") << "3x2" << 1.5 << 16;
        QTest::newRow("4x6") << "4x6" << 0.67 << 16;
        QTest::newRow("2x1") << "2x1" << 2.0 << 12;
        QTest::newRow("custom") << "custom" << 2.0 << 16;
    }
    void faceProportions()
    {
        QFETCH(QString, sizeId);
        QFETCH(double, ratio);
        QFETCH(int, margin);
        LabelPreviewFace face;
        face.setSizeId(sizeId);
        QCOMPARE(face.ratio(), ratio);
        QCOMPARE(face.innerMargin(), margin);
        // Drawn on screen with the same proportions.
        QmlScreenHarness harness;
        QQuickItem* root
            = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPreviewWidget.qml")),
                { { "templateData", templateMap("simple", "Simple", false) },
                    { "sizeData", sizeMap(sizeId, sizeId) } },
                QSize(520, 900));
        QVERIFY(root);
        harness.settle();
        QQuickItem* labelFace = harness.findInWindow(QStringLiteral("labelFace"));
        QVERIFY(labelFace);
        // Looser than the comparison on the face object, as the on-screen size comes out of
        // layout. The warnings check after it makes QML binding errors fail the test too.
        QVERIFY(qAbs(labelFace->width() / labelFace->height() - ratio) < 0.01);
        QVERIFY(harness.warnings().isEmpty());
    }

    // Names are trimmed and blank ones dropped: " Main " style padding disappears and a business
    // of three spaces leaves only the branch. The first line has size 11 when the business name
    // leads, and 9 when the branch does or when there are no lines.
    void headerLinesOfTheMockUp_data()
    {
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("firstSize");
        QTest::newRow("both") << " Brelvo Foods "
                              << "Main" << QStringList { "Brelvo Foods", "Main" } << 11;
        QTest::newRow("blank business") << "   "
                                        << "Main" << QStringList { "Main" } << 9;
        QTest::newRow("neither") << ""
                                 << "" << QStringList() << 9;
    }
    void headerLinesOfTheMockUp()
    {
        QFETCH(QString, business);
        QFETCH(QString, branch);
        QFETCH(QStringList, lines);
        QFETCH(int, firstSize);
        LabelPreviewFace face;
        face.setProperty("businessName", business);
        face.setProperty("branchName", branch);
        QCOMPARE(face.headerLines(), lines);
        QCOMPARE(face.firstHeaderSize(), firstSize);
        // Day first and without leading zeros, taken from the manual clock set in init().
        QCOMPARE(face.today(), QStringLiteral("5/3/2026"));
    }

    // ---- panels ----

    void noTemplateOrSizeShowsTheEmptyState_data()
    {
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<bool>("withSize");
        QTest::newRow("neither") << false << false;
        QTest::newRow("no size") << true << false;
        QTest::newRow("no template") << false << true;
    }
    // One missing half is enough to show the empty state, so both single-sided cases are tested
    // along with neither being given.
    void noTemplateOrSizeShowsTheEmptyState()
    {
        QFETCH(bool, withTemplate);
        QFETCH(bool, withSize);
        QmlScreenHarness harness;
        QVariantMap props;
        if (withTemplate)
            props.insert("templateData", templateMap("simple", "Simple", false));
        if (withSize)
            props.insert("sizeData", sizeMap("3x2", "3\" × 2\" (76mm × 51mm)"));
        QQuickItem* root
            = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPreviewWidget.qml")),
                props, QSize(420, 560));
        QVERIFY(root);
        harness.settle();
        // mid(1) leaves the first visible text out of the comparison; the remaining texts must
        // match exactly and in order.
        QCOMPARE(shownTexts(harness.findInWindow("previewEmptyState")).mid(1),
            (QStringList { "No Preview Available", "Select a template and label size",
                "to see the preview" }));
        QVERIFY(!harness.findInWindow("labelFace")->isVisible());
        // Saves one picture for the three rows, so they do not overwrite each other under the same
        // name.
        if (!withTemplate && !withSize)
            keepLabelPng(harness, QStringLiteral("preview_empty"));
    }

    // No product details are passed in, so names, prices and batch texts here are the widget's own
    // samples. Package dates follow the manual clock. The "shelf" row covers a template id the
    // panel has no layout for, which still has to show a name and date.
    void eachTemplateOnItsFace_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QString>("sizeId");
        QTest::addColumn<bool>("fssai");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("simple") << "simple"
                                << "3x2" << false
                                << QStringList { "MANGO PICKLE", "MRP: $250.00", "Pkg: 5/3/2026" };
        QTest::newRow("minimal") << "minimal"
                                 << "2x1" << false << QStringList { "MANGO PICKLE", "$250" };
        QTest::newRow("retail") << "retail"
                                << "3x2" << false
                                << QStringList { "$250", "123456789012", "500g",
                                       "Fresh & Authentic" };
        QTest::newRow("compliance basic")
            << "compliance_basic"
            << "4x6" << true
            << QStringList { "Net Wt: 500g", "Exp: 31/12/2024", "Batch: B-2024-001",
                   "✔ FSSAI Lic: 12345678901234", "✔ FSSAI Compliant" };
        QTest::newRow("full compliance, samples")
            << "full_compliance"
            << "4x6" << true
            << QStringList { "MANGO PICKLE", "Ingredients: Raw Mango, Salt, Spices, Mustard Oil",
                   "ALLERGENS: Mustard", "Pkg: 5/3/2026" };
        QTest::newRow("unknown template")
            << "shelf"
            << "custom" << false << QStringList { "MANGO PICKLE", "Pkg: 5/3/2026" };
    }
    void eachTemplateOnItsFace()
    {
        QFETCH(QString, templateId);
        QFETCH(QString, sizeId);
        QFETCH(bool, fssai);
        QFETCH(QStringList, shown);
        QmlScreenHarness harness;
        QQuickItem* root
            = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPreviewWidget.qml")),
                { { "templateData", templateMap(templateId, templateId, fssai) },
                    { "sizeData", sizeMap(sizeId, sizeId) }, { "businessName", "Brelvo Foods" },
                    { "branchName", "Main" }, { "address", "12 Market Road, Pune" },
                    { "currencySymbol", "$" } }, // the sample prices in the outlet's currency
                QSize(560, 1000));
        QVERIFY(root);
        harness.settle();
        const QStringList texts = shownTexts(harness.findInWindow("labelFace"));
        for (const QString& text : shown) {
            // Compliance wording may sit beside the label rather than on it, so both areas are
            // searched. The match is on a whole text, not a part: "$250" is not satisfied by "MRP:
            // $250.00". On failure the message lists everything that was visible.
            const QStringList all = texts + shownTexts(harness.findInWindow("templateInfo"));
            QVERIFY2(all.contains(text), qPrintable(text + " not in " + all.join(" | ")));
        }
        // Relies on the depth-first order of shownTexts: the header lines come first on the face,
        // whichever template is used.
        QCOMPARE(texts.mid(0, 3), (QStringList { "Brelvo Foods", "Main", "12 Market Road, Pune" }));
        QCOMPARE(harness.findInWindow("fssaiBadge")->isVisible(), fssai);
        // The row tag becomes the file name, so tags must stay unique. "full compliance, samples"
        // turns into "preview_full_compliance_samples".
        keepLabelPng(harness,
            QStringLiteral("preview_")
                + QString(QTest::currentDataTag()).replace(' ', '_').remove(','));
    }

    // Unlike the sample rows, ingredients and allergens are passed explicitly as empty. Their
    // lines must then be hidden instead of falling back to sample text, which would put another
    // product's allergens on this label.
    void fullComplianceWithTheProduct()
    {
        QmlScreenHarness harness;
        QQuickItem* root
            = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPreviewWidget.qml")),
                { { "templateData", templateMap("full_compliance", "Full Compliance", true) },
                    { "sizeData", sizeMap("4x6", "4\" × 6\" (102mm × 152mm)") },
                    { "productName", "Biscotti Pack" }, { "ingredients", "" },
                    { "allergens", QStringList() } },
                QSize(560, 1000));
        QVERIFY(root);
        harness.settle();
        QCOMPARE(harness.findInWindow("fullComplianceName")->property("text").toString(),
            QStringLiteral("BISCOTTI PACK"));
        QVERIFY(!harness.findInWindow("fullComplianceIngredients")->isVisible());
        QVERIFY(!harness.findInWindow("fullComplianceAllergens")->isVisible());
        // Set on the live panel without reloading, so the hidden lines must reappear through their
        // bindings.
        root->setProperty("ingredients", "Wheat flour, sugar, almonds");
        root->setProperty("allergens", QStringList { "Cereals containing gluten", "Tree nuts" });
        harness.settle();
        QCOMPARE(harness.findInWindow("fullComplianceIngredients")->property("text").toString(),
            QStringLiteral("Ingredients: Wheat flour, sugar, almonds"));
        QVERIFY(shownTexts(harness.findInWindow("fullComplianceAllergens"))
                    .contains("ALLERGENS: Cereals containing gluten, Tree nuts"));
        keepLabelPng(harness, QStringLiteral("preview_full_compliance_product"));
    }

    void pdfPreviewShowsThePicture_data()
    {
        QTest::addColumn<bool>("guide");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QString>("png");
        QTest::newRow("driver, 1 across") << false << 1 << "compliance_basic"
                                          << "pdf_preview_driver";
        QTest::newRow("commands, 2 across") << true << 2 << "simple"
                                            << "pdf_preview_guide_2_across";
    }
    void pdfPreviewShowsThePicture()
    {
        QFETCH(bool, guide);
        QFETCH(int, columns);
        QFETCH(QString, templateId);
        QFETCH(QString, png);
        // One across uses 76 × 51 mm and two across uses 50 × 30 mm, so the rows differ in label
        // size as well as column count.
        const RollFormat roll { .labelWidthMm = columns == 1 ? 76.0 : 50.0,
            .labelHeightMm = columns == 1 ? 51.0 : 30.0,
            .columns = columns,
            .gapMm = 3 };
        QmlScreenHarness harness;
        QQuickItem* root
            = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPdfPreview.qml")),
                { { "labelData", labelprint::LabelPreviewValues::mapOf(screenLabel()) },
                    { "rollFormat", labelprint::LabelPreviewValues::mapOf(roll) },
                    { "templateId", templateId }, { "isGuide", guide } },
                QSize(560, 420));
        QVERIFY(root);
        // The picture is drawn and then decoded by the image item, two separate steps, so each has
        // its own wait.
        QTRY_VERIFY(!harness.findInWindow("pdfPreviewBusy")->isVisible());
        QQuickItem* picture = harness.findInWindow("pdfPreviewPicture");
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        // Four properties were set while loading, yet together they cost a single draw.
        QCOMPARE(service.draws, 1);
        QCOMPARE(harness.findInWindow("pdfPreviewCaption")->property("text").toString(),
            (guide ? QStringLiteral("Guide for ") : QStringLiteral("What will print: "))
                + roll.summary()
                + (guide ? QStringLiteral(". The printer draws its own simpler text layout.")
                         : QStringLiteral(". Shows one roll row.")));
        harness.settle();
        keepLabelPng(harness, png);
        // A new label redraws 250 ms after it arrives.
        root->setProperty(
            "labelData", labelprint::LabelPreviewValues::mapOf(screenLabel("Assam Tea")));
        clock->advance(LabelPdfPreviewState::debounceMs);
        QCOMPARE(service.draws, 2);
    }

    void pdfPreviewFallsBackToTheMockUp()
    {
        // Must be set before the panel loads, because the state decides on the fallback as soon as
        // it starts.
        service.rasterises = false;
        QmlScreenHarness harness;
        // Written inline because the fallback is a Component, which is declared in QML rather than
        // passed as a plain value. The mock-up inside it exists only once the panel instantiates
        // it, so finding it by name below proves that the fallback was really created.
        QQuickItem* root = harness.loadInline(R"QML(
            import QtQuick
            import Brelvo.Labels
            LabelPdfPreview {
                templateId: "retail"
                fallback: Component {
                    LabelPreviewWidget {
                        templateData: ({ id: "retail", name: "Retail Style",
                            description: "Attractive retail label with logo and large barcode",
                            is_fssai_compliant: false })
                        sizeData: ({ id: "3x2", name: "3\" × 2\" (76mm × 51mm)" })
                    }
                }
            })QML",
            {}, QSize(560, 900));
        QVERIFY(root);
        harness.settle();
        QVERIFY(harness.findInWindow("labelPreviewWidget"));
        QVERIFY(harness.findInWindow("labelPreviewWidget")->isVisible());
        QVERIFY(!harness.findInWindow("pdfPreviewCaption")->isVisible());
        keepLabelPng(harness, QStringLiteral("pdf_preview_fallback"));
    }
};

// Supplies main() with the application object that the event loop and Qt Quick need. The moc
// include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets its
// generated code from there.
QTEST_MAIN(TestLabelScreens)
#include "tst_label_screens.moc"
