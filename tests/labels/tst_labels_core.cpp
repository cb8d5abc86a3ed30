#include "Clock.h"
#include "LabelLanguage.h"
#include "LabelMedia.h"
#include "LabelPrintRow.h"
#include "LabelSize.h"
#include "LabelStockSize.h"
#include "LabelTemplate.h"
#include "Preferences.h"
#include "RollFormat.h"
#include "RollFormatStore.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using labelprint::LabelLanguage;
using labelprint::LabelMedia;
using labelprint::LabelPrintRow;
using labelprint::LabelStockSize;
using labelprint::LabelTemplate;
using labelprint::RollFormat;
using labelprint::RollFormatStore;

Q_DECLARE_METATYPE(labelprint::LabelLanguage)
Q_DECLARE_METATYPE(labelprint::LabelMedia)
Q_DECLARE_METATYPE(labelprint::RollFormat)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

RollFormat twoAcross()
{
    return RollFormat { .labelWidthMm = 38, .labelHeightMm = 25, .columns = 2, .gapMm = 2, .rowGapMm = 3 };
}

} // namespace

class TestLabelsCore : public QObject {
    Q_OBJECT

private slots:
    // ---- models ----

    void languageFromId_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<LabelLanguage>("language");
        QTest::newRow("capitals") << std::optional<QString>("TSPL") << LabelLanguage(LabelLanguage::tspl);
        QTest::newRow("underscores") << std::optional<QString>("t_s_p_l") << LabelLanguage(LabelLanguage::tspl);
        QTest::newRow("ESC_POS") << std::optional<QString>("ESC_POS") << LabelLanguage(LabelLanguage::escPos);
        QTest::newRow("auto_detect") << std::optional<QString>("Auto_Detect") << LabelLanguage(LabelLanguage::autoDetect);
        QTest::newRow("cpcl") << std::optional<QString>("cpcl") << LabelLanguage(LabelLanguage::cpcl);
        QTest::newRow("empty") << std::optional<QString>("") << LabelLanguage(LabelLanguage::escPos);
        QTest::newRow("none") << std::optional<QString>() << LabelLanguage(LabelLanguage::escPos);
        QTest::newRow("unknown") << std::optional<QString>("dymo") << LabelLanguage(LabelLanguage::escPos);
    }
    void languageFromId()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(LabelLanguage, language);
        QCOMPARE(LabelLanguage::fromId(id).toString(), language.toString());
    }

    void mediaFromId_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<LabelMedia>("media");
        QTest::newRow("blackmark") << std::optional<QString>("blackmark") << LabelMedia(LabelMedia::blackMark);
        QTest::newRow("value name") << std::optional<QString>("blackMark") << LabelMedia(LabelMedia::gap);
        QTest::newRow("capitals") << std::optional<QString>("BLACKMARK") << LabelMedia(LabelMedia::gap);
        QTest::newRow("continuous") << std::optional<QString>("continuous") << LabelMedia(LabelMedia::continuous);
        QTest::newRow("none") << std::optional<QString>() << LabelMedia(LabelMedia::gap);
    }
    void mediaFromId()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(LabelMedia, media);
        QCOMPARE(LabelMedia::fromId(id).toString(), media.toString());
    }

    void languageAndMediaTexts()
    {
        QStringList ids;
        for (const LabelLanguage language : LabelLanguage::values())
            ids << language.id();
        QCOMPARE(ids, QStringList({ "escpos", "zpl", "epl", "cpcl", "tspl", "autodetect" }));
        QCOMPARE(LabelLanguage(LabelLanguage::autoDetect).displayName(), "Auto-detect");
        QCOMPARE(LabelLanguage(LabelLanguage::tspl).toString(), "LabelLanguage.tspl");
        QCOMPARE(LabelMedia(LabelMedia::blackMark).toString(), "LabelMedia.blackMark");
        QCOMPARE(LabelMedia(LabelMedia::blackMark).displayName(), "Black mark");
        QCOMPARE(LabelMedia(LabelMedia::continuous).description(), "Plain paper with no gaps or marks");
    }

    void templateFromJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("sizes");
        const QJsonObject base { { "id", "shelf" }, { "name", "Shelf" }, { "description", "Shelf edge" } };
        QJsonObject mixed = base;
        mixed.insert("supported_sizes", QJsonArray { 1, "3x2" });
        QJsonObject noName = base;
        noName.remove("name");
        QJsonObject badFlag = base;
        badFlag.insert("is_fssai_compliant", "yes");
        QTest::newRow("mixed sizes") << mixed << true << QStringList { "1", "3x2" };
        QTest::newRow("no sizes") << base << true << QStringList {};
        QTest::newRow("no name") << noName << false << QStringList {};
        QTest::newRow("flag as text") << badFlag << false << QStringList {};
    }
    void templateFromJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, read);
        QFETCH(QStringList, sizes);
        const std::optional<LabelTemplate> t = LabelTemplate::fromJson(json);
        QCOMPARE(t.has_value(), read);
        if (t)
            QCOMPARE(t->supportedSizes, sizes);
    }

    void templatesRoundTrip()
    {
        const QList<LabelTemplate> defaults = LabelTemplate::getDefaultTemplates();
        QStringList ids;
        for (const LabelTemplate& t : defaults) {
            ids << t.id;
            const QJsonObject json = t.toJson();
            QCOMPARE(json.keys().size(), 6);
            QVERIFY(json.value("thumbnail_url").isNull());
            const std::optional<LabelTemplate> back = LabelTemplate::fromJson(json);
            QVERIFY(back);
            QCOMPARE(back->name, t.name);
            QCOMPARE(back->description, t.description);
            QCOMPARE(back->isFssaiCompliant, t.isFssaiCompliant);
            QCOMPARE(back->supportedSizes, t.supportedSizes);
            QVERIFY(!back->thumbnailUrl);
        }
        QCOMPARE(ids, QStringList({ "simple", "compliance_basic", "full_compliance", "retail", "minimal" }));
        QCOMPARE(defaults[1].toString(), "LabelTemplate(id: compliance_basic, name: Compliance Basic, FSSAI: true)");
        LabelTemplate renamed = defaults[0];
        renamed.name = QStringLiteral("Other");
        QCOMPARE(renamed, defaults[0]);
        QCOMPARE(qHash(renamed), qHash(defaults[0]));
    }

    void labelSizes()
    {
        QStringList names;
        for (const labelprint::LabelSize& size : labelprint::LabelSize::getAllSizes())
            names << size.name;
        QCOMPARE(names, QStringList({ QStringLiteral("2\" \u00D7 1\" (51mm \u00D7 25mm)"),
                            QStringLiteral("3\" \u00D7 2\" (76mm \u00D7 51mm)"),
                            QStringLiteral("4\" \u00D7 6\" (102mm \u00D7 152mm)"), "Custom Size" }));
        const auto custom = labelprint::LabelSize::getById("custom");
        QVERIFY(custom);
        QCOMPARE(custom->widthMm, 0);
        QCOMPARE(custom->heightMm, 0);
        QCOMPARE(labelprint::LabelSize::getById("3x2")->heightMm, 51);
        QVERIFY(!labelprint::LabelSize::getById("5x5"));
    }

    void formattedWeight_data()
    {
        QTest::addColumn<std::optional<double>>("weight");
        QTest::addColumn<std::optional<QString>>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("grams") << std::optional<double>(500) << std::optional<QString>("g") << "500 g";
        QTest::newRow("half gram") << std::optional<double>(12.5) << std::optional<QString>("g") << "12.5 g";
        QTest::newRow("one decimal") << std::optional<double>(12.34) << std::optional<QString>("g") << "12.3 g";
        QTest::newRow("kilograms") << std::optional<double>(1.2) << std::optional<QString>("kg") << "1.20 kg";
        QTest::newRow("litres keep capital") << std::optional<double>(2) << std::optional<QString>("L") << "2.00 L";
        QTest::newRow("no unit") << std::optional<double>(500) << std::optional<QString>() << "500 ";
        QTest::newRow("no weight") << std::optional<double>() << std::optional<QString>("g") << "";
    }
    void formattedWeight()
    {
        QFETCH(std::optional<double>, weight);
        QFETCH(std::optional<QString>, unit);
        QFETCH(QString, text);
        const LabelPrintRow row { .weight = weight, .weightUnit = unit };
        QCOMPARE(row.formattedWeight(), text);
    }

    void rowJson()
    {
        Product tea;
        tea.id = QStringLiteral("42");
        tea.name = QStringLiteral("Tea");
        const LabelPrintRow row { .selectedItem = tea,
            .weight = 250,
            .weightUnit = QStringLiteral("g"),
            .expiryDate = QDateTime(QDate(2026, 3, 5), QTime(18, 0)),
            .batchNumber = QStringLiteral("B7"),
            .quantity = 3,
            .isWeightEnabled = true,
            .packQuantity = 6 };
        QCOMPARE(row.toJsonText(),
            QByteArray(R"({"item_id":"42","weight":250,"weight_unit":"g","expiry_date":"2026-03-05T18:00:00.000",)"
                       R"("batch_number":"B7","quantity":3,"pack_quantity":6})"));
        QCOMPARE(row.formattedExpiryDate(), "05/03/2026");
        QCOMPARE(row.expiryText(true), "Mar 2026");
        QCOMPARE(row.toString(), "LabelPrintRow(item: Tea, weight: 250 g, qty: 3)");

        const std::optional<LabelPrintRow> back = LabelPrintRow::fromJson(row.toJson());
        QVERIFY(back);
        QVERIFY(!back->selectedItem);
        QVERIFY(!back->isWeightEnabled);
        QCOMPARE(back->weight, row.weight);
        QCOMPARE(back->weightUnit, row.weightUnit);
        QCOMPARE(back->expiryDate, row.expiryDate);
        QCOMPARE(back->batchNumber, row.batchNumber);
        QCOMPARE(back->quantity, 3);
        QCOMPARE(back->packQuantity, std::optional<int>(6));
        QVERIFY(back->uid != row.uid);

        const QJsonObject empty = LabelPrintRow::empty().toJson();
        QVERIFY(empty.value("item_id").isNull());
        QVERIFY(empty.value("expiry_date").isNull());
        QCOMPARE(empty.value("quantity").toInt(), 1);
    }

    void rowFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<std::optional<int>>("packQuantity");
        QTest::newRow("pack as text") << QByteArray(R"({"pack_quantity":"6"})") << true << 1 << std::optional<int>();
        QTest::newRow("pack as real") << QByteArray(R"({"pack_quantity":6.0,"quantity":2})") << true << 2
                                      << std::optional<int>(6);
        QTest::newRow("pack truncated") << QByteArray(R"({"pack_quantity":6.9})") << true << 1 << std::optional<int>(6);
        QTest::newRow("nulls") << QByteArray(R"({"weight":null,"weight_unit":null,"expiry_date":null,"quantity":null})")
                               << true << 1 << std::optional<int>();
        QTest::newRow("weight as text") << QByteArray(R"({"weight":"250"})") << false << 0 << std::optional<int>();
        QTest::newRow("quantity as text") << QByteArray(R"({"quantity":"2"})") << false << 0 << std::optional<int>();
        QTest::newRow("malformed expiry") << QByteArray(R"({"expiry_date":"next week"})") << false << 0
                                          << std::optional<int>();
        QTest::newRow("batch as number") << QByteArray(R"({"batch_number":7})") << false << 0 << std::optional<int>();
        QTest::newRow("flag as text") << QByteArray(R"({"is_weight_enabled":"yes"})") << false << 0
                                      << std::optional<int>();
    }
    void rowFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        QFETCH(int, quantity);
        QFETCH(std::optional<int>, packQuantity);
        const std::optional<LabelPrintRow> row = LabelPrintRow::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(row.has_value(), read);
        if (row) {
            QCOMPARE(row->quantity, quantity);
            QCOMPARE(row->packQuantity, packQuantity);
        }
    }

    void rowEqualityAndCopies()
    {
        Product tea;
        tea.id = QStringLiteral("42");
        const LabelPrintRow row { .selectedItem = tea, .weight = 250, .batchNumber = QStringLiteral("B1"),
            .quantity = 2, .packQuantity = 6 };
        const LabelPrintRow otherBatch = row.copyWith({ .expiryDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
            .batchNumber = QStringLiteral("B2") });
        QCOMPARE(otherBatch.uid, row.uid);
        QCOMPARE(otherBatch, row);
        QCOMPARE(qHash(otherBatch), qHash(row));
        LabelPrintRow fresh = row;
        fresh.uid = LabelPrintRow::_newUid();
        QCOMPARE(fresh, row);
        QVERIFY(row.copyWith({ .quantity = 3 }) != row);
        QVERIFY(row.copyWith({ .weight = 251 }) != row);
        QVERIFY(LabelPrintRow {} == LabelPrintRow {});
        QVERIFY(LabelPrintRow {} != LabelPrintRow { .selectedItem = tea });

        const LabelPrintRow cleared = row.copyWith({ .packQuantity = 9, .clearPackQuantity = true });
        QVERIFY(!cleared.packQuantity);
        const LabelPrintRow same = row.copyWith({});
        QCOMPARE(same.uid, row.uid);
        QCOMPARE(same.batchNumber, row.batchNumber);
        QCOMPARE(same.packQuantity, row.packQuantity);
        QCOMPARE(same.selectedItem->id, "42");
    }

    void uidsInOneMicrosecondDiffer()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Clock::setInstance(&clock);
        const LabelPrintRow first;
        const LabelPrintRow second = LabelPrintRow::empty();
        Clock::setInstance(nullptr);
        const QString micros = QString::number(clock.epochMs() * 1000);
        QCOMPARE(first.uid.section('-', 0, 0), micros);
        QCOMPARE(second.uid.section('-', 0, 0), micros);
        QVERIFY(first.uid != second.uid);
    }

    // ---- roll formats ----

    void rollFormatFigures_data()
    {
        QTest::addColumn<RollFormat>("format");
        QTest::addColumn<double>("rollWidth");
        QTest::addColumn<QString>("summary");
        QTest::newRow("default") << RollFormat() << 76.0 << QStringLiteral("76 \u00D7 51 mm \u00B7 1 across");
        QTest::newRow("two across") << twoAcross() << 78.0 << QStringLiteral("38 \u00D7 25 mm \u00B7 2 across");
        QTest::newRow("one across, gap unused") << RollFormat { .labelWidthMm = 38, .labelHeightMm = 25, .gapMm = 2 }
                                                << 38.0 << QStringLiteral("38 \u00D7 25 mm \u00B7 1 across");
        QTest::newRow("halves") << RollFormat { .labelWidthMm = 50.5, .labelHeightMm = 30, .columns = 3, .gapMm = 2 }
                                << 155.5 << QStringLiteral("50.5 \u00D7 30 mm \u00B7 3 across");
    }
    void rollFormatFigures()
    {
        QFETCH(RollFormat, format);
        QFETCH(double, rollWidth);
        QFETCH(QString, summary);
        QCOMPARE(format.rollWidthMm(), rollWidth);
        QCOMPARE(format.summary(), summary);
    }

    void rollFormatValidity_data()
    {
        QTest::addColumn<RollFormat>("format");
        QTest::addColumn<bool>("valid");
        const RollFormat d;
        QTest::newRow("default") << d << true;
        QTest::newRow("bounds") << RollFormat { 10, 400, 6, 0, 30, -20 } << true;
        QTest::newRow("wide gap") << d.copyWith({ .gapMm = 500 }) << true;
        QTest::newRow("7 across") << d.copyWith({ .columns = 7 }) << false;
        QTest::newRow("narrow") << d.copyWith({ .labelWidthMm = 9.9 }) << false;
        QTest::newRow("tall") << d.copyWith({ .labelHeightMm = 400.1 }) << false;
        QTest::newRow("negative gap") << d.copyWith({ .gapMm = -0.1 }) << false;
        QTest::newRow("row gap") << d.copyWith({ .rowGapMm = 31 }) << false;
        QTest::newRow("shift") << d.copyWith({ .shiftXMm = 20.5 }) << false;
        QTest::newRow("not a number") << d.copyWith({ .labelWidthMm = std::nan("") }) << false;
    }
    void rollFormatValidity()
    {
        QFETCH(RollFormat, format);
        QFETCH(bool, valid);
        QCOMPARE(format.isValid(), valid);
    }

    void stockSizeMatch_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("name");
        QTest::newRow("within") << 51.005 << 25.0 << QStringLiteral("51 \u00D7 25 mm (2\u2033 \u00D7 1\u2033)");
        QTest::newRow("too far") << 51.02 << 25.0 << QString();
        QTest::newRow("4x6") << 102.0 << 152.0 << QStringLiteral("102 \u00D7 152 mm (4\u2033 \u00D7 6\u2033)");
    }
    void stockSizeMatch()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, name);
        const std::optional<LabelStockSize> size = LabelStockSize::match(width, height);
        QCOMPARE(size ? size->name : QString(), name);
        QCOMPARE(LabelStockSize::commonSizes().size(), 8);
    }

    void rollFormatStore_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<RollFormat>("loaded");
        QTest::addColumn<QString>("warning");
        const RollFormat d;
        QTest::newRow("nothing stored") << QJsonObject {} << d << QString();
        QTest::newRow("columns only") << QJsonObject { { "label_roll_columns", 2 } } << d.copyWith({ .columns = 2 })
                                      << QString();
        QTest::newRow("all stored")
            << QJsonObject { { "label_roll_width_mm", 50.5 }, { "label_roll_height_mm", 30 },
                   { "label_roll_columns", 3 }, { "label_roll_gap_mm", 2 }, { "label_roll_row_gap_mm", 2.5 },
                   { "label_roll_shift_x_mm", -1.5 } }
            << RollFormat { 50.5, 30, 3, 2, 2.5, -1.5 } << QString();
        QTest::newRow("7 across, the rest valid")
            << QJsonObject { { "label_roll_width_mm", 50 }, { "label_roll_height_mm", 30 },
                   { "label_roll_columns", 7 }, { "label_roll_gap_mm", 2 } }
            << d << QString();
        QTest::newRow("unreadable")
            << QJsonObject { { "label_roll_width_mm", "wide" }, { "label_roll_columns", 2 } } << d
            << R"(RollFormatStore: could not read saved roll format: "label_roll_width_mm" is not a number)";
        QTest::newRow("columns not whole")
            << QJsonObject { { "label_roll_columns", 2.5 } } << d
            << R"(RollFormatStore: could not read saved roll format: "label_roll_columns" is not a whole number)";
    }
    void rollFormatStore()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(RollFormat, loaded);
        QFETCH(QString, warning);
        TestEnv env;
        Preferences::resetShared();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QVERIFY(Preferences::instance().setValue(it.key(), it.value()));
        Preferences::resetShared(); // read back from the file
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(QCoro::waitFor(RollFormatStore::load()), loaded);
        Preferences::resetShared();
    }

    void rollFormatSavesAndLoads()
    {
        TestEnv env;
        Preferences::resetShared();
        const RollFormat format { 50.5, 30, 3, 2, 2.5, -1.5 };
        QVERIFY(QCoro::waitFor(RollFormatStore::save(format)));
        Preferences::resetShared();
        QCOMPARE(Preferences::instance().getInt("label_roll_columns"), 3);
        QCOMPARE(Preferences::instance().getDouble("label_roll_shift_x_mm"), -1.5);
        QCOMPARE(QCoro::waitFor(RollFormatStore::load()), format);
        Preferences::resetShared();
    }

};

QTEST_MAIN(TestLabelsCore)
#include "tst_labels_core.moc"
