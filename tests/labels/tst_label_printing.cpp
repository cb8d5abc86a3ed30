/*
 * Checks how label printing settings are stored, how a product and its print row become label data
 * with a scale or pack code, and how the label calls to the back office behave. Most tests are
 * table-driven: a function ending in _data fills the rows, and the function of the same name
 * fetches one row and compares. The helpers build a product and its row, which go into the label
 * service together. Fixture state is rebuilt around each run, so a test may change the store info,
 * the clock or the fake server without affecting the next. The saved store info is shared input:
 * the label service reads names, address, licence and barcode layout from it, so a test that needs
 * other values saves them before calling the service.
 */
#include "ApiService.h"
#include "Clock.h"
#include "DemoSeed.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LabelDarknessStore.h"
#include "LabelLanguageStore.h"
#include "LabelMediaStore.h"
#include "LabelPrinterStore.h"
#include "LabelPrintingService.h"
#include "LabelTestTypes.h"
#include "LogCapture.h"
#include "Preferences.h"
#include "SessionToken.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using labelprint::LabelContentOptions;
using labelprint::LabelDarknessStore;
using labelprint::LabelLanguageStore;
using labelprint::LabelMediaStore;
using labelprint::LabelPrinterStore;
using labelprint::LabelPrintingService;
using labelprint::LabelPrintRow;
using LabelSizes = labelprint::LabelSize;
using labelprint::LabelTemplate;

namespace {

// The product of a label row, from a few item fields.
struct LabelItemFields {
    // Type 1 is sold by the piece. Types 2 and 3 are sold by weight and by volume, and rowOf turns
    // on weighing for those two.
    int unitType = 1;
    QString unit;
    QString plu;
    QString barcode;
    QString price = QStringLiteral("200");
};

// An empty unit, PLU or barcode is not assigned, so the product keeps its own default for that
// field, which is how the tables express "the item has none". The fixed name Tea appears in the
// expected warning texts, so changing it breaks those rows.
Product itemOf(const LabelItemFields& fields)
{
    Product p;
    p.id = QStringLiteral("42");
    p.name = QStringLiteral("Tea");
    p.flatPrice = fields.price;
    p.unitType = fields.unitType;
    if (!fields.unit.isEmpty())
        p.unit = fields.unit;
    if (!fields.plu.isEmpty())
        p.pluCode = fields.plu;
    if (!fields.barcode.isEmpty())
        p.barcode = fields.barcode;
    return p;
}

// The weighing flag follows the unit type and not the weight passed in, so a weighed item given no
// weight still yields a row with weighing enabled. Pack and weight are copied as they come,
// out-of-range values included, because the service under test has to judge them.
LabelPrintRow rowOf(const Product& product, std::optional<double> weight, std::optional<int> pack)
{
    LabelPrintRow row;
    row.selectedItem = product;
    row.weight = weight;
    row.isWeightEnabled = product.unitType == 2 || product.unitType == 3;
    row.packQuantity = pack;
    return row;
}

// Gives an absent value a visible text, so that a plain string column can tell "no value" from "an
// empty value" and a failed comparison shows which one it was.
QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("<none>");
}

// The text is wrapped in brackets because a JSON document is parsed here as an array, and the
// single element is then taken out. So "7" gives a number and "\"ZPL\"" gives a string, which lets
// a table row choose the stored type as well as the value.
QJsonValue jsonOf(const QString& text)
{
    return QJsonDocument::fromJson("[" + text.toUtf8() + "]").array().at(0);
}

} // namespace

// Needed so that the struct can travel inside a QVariant, which is how test table columns hold
// their values and QFETCH reads them back.
Q_DECLARE_METATYPE(LabelItemFields)
Q_DECLARE_METATYPE(FakeResponse*)

// The label stores, the label content of a row, scale barcodes and the
// back office's label calls, in a signed-out terminal of a store with a
// saved scale barcode layout, under the manual clock.
class TestLabelPrinting : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;

    // Extra keys replace top-level keys whole and are not merged into them. Passing an empty
    // posSettings object therefore removes the scale barcode layout, while passing only tenantName
    // leaves the layout in place. The blanks around the branch address are deliberate input for
    // the trimming checks.
    void saveStore(const QJsonObject& extra = {})
    {
        QJsonObject info { { "tenantId", 1 }, { "branchId", 1 }, { "tenantName", "Brelvo Foods" },
            { "branchName", "Main" }, { "branchAddress", " 12 Market Road " },
            { "licenses", QJsonObject { { "food_license_number", "10012345000123" } } },
            { "posSettings",
                QJsonObject {
                    { "scale_barcode_format", QJsonObject { { "preset", "essae_er" } } } } } };
        for (auto it = extra.begin(); it != extra.end(); ++it)
            info.insert(it.key(), it.value());
        StoreInfoManager::saveStoreInfo(info);
    }

private slots:
    // Qt Test runs this before each test function and, for table-driven ones, before each row, so
    // no row sees what an earlier one stored.
    void init()
    {
        // The fixed time is what packaging dates are compared with. The clock object must outlive
        // its use as the global instance, which is why the fixture owns it.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 1, 1), QTime(9, 5)));
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        Preferences::resetShared();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // The base address comes from the fake server, so this has to follow listen(). The API
        // settings are global, and a test that starts a server of its own must load them again.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        // The back office tests expect this token in the Authorization header after the word
        // Bearer.
        setSessionBearerToken(QStringLiteral("tok-1"));
        saveStore();
    }
    // Undoes init() roughly in reverse. The global clock pointer is cleared before the clock is
    // destroyed, so it never points at a dead object. Resetting the fake is harmless when a test
    // has already dropped it, since the pointer is then simply empty.
    void cleanup()
    {
        setSessionBearerToken(QString());
        fake.reset();
        terminal.reset();
        Preferences::resetShared();
        Clock::setInstance(nullptr);
        clock.reset();
    }

    // ---- stores ----

    void storesReadTheirKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // JSON text, empty: absent
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("console"); // a line expected, or empty for none

        // Protocol names are matched without regard to case or underscores, so "ZPL" and "z_p_l"
        // both load as zpl.
        QTest::newRow("protocol in capitals") << "label_printer_protocol"
                                              << "\"ZPL\""
                                              << "LabelLanguage.zpl"
                                              << "";
        QTest::newRow("protocol with underscores") << "label_printer_protocol"
                                                   << "\"z_p_l\""
                                                   << "LabelLanguage.zpl"
                                                   << "";
        // A text that names no known protocol falls back to escPos without a log line, as an
        // absent key does. Only a value of the wrong JSON type is reported.
        QTest::newRow("protocol unknown") << "label_printer_protocol"
                                          << "\"pcl\""
                                          << "LabelLanguage.escPos"
                                          << "";
        QTest::newRow("protocol absent") << "label_printer_protocol"
                                         << ""
                                         << "LabelLanguage.escPos"
                                         << "";
        QTest::newRow("protocol not text") << "label_printer_protocol"
                                           << "7"
                                           << "LabelLanguage.escPos"
                                           << "LabelLanguageStore: could not read language: ";
        // Unlike the protocol, the media type is matched exactly: only the lower-case "blackmark"
        // counts. Both "BLACKMARK" and the enum's own spelling "blackMark" load as gap, silently.
        QTest::newRow("media in capitals") << "label_media_type"
                                           << "\"BLACKMARK\""
                                           << "LabelMedia.gap"
                                           << "";
        QTest::newRow("media exact") << "label_media_type"
                                     << "\"blackmark\""
                                     << "LabelMedia.blackMark"
                                     << "";
        QTest::newRow("media by value name") << "label_media_type"
                                             << "\"blackMark\""
                                             << "LabelMedia.gap"
                                             << "";
        QTest::newRow("media not text") << "label_media_type"
                                        << "true"
                                        << "LabelMedia.gap"
                                        << "LabelMediaStore: could not read media type: ";
        // A stored 600 loads as 203, the same value as for an absent key, while 300 is kept.
        QTest::newRow("dpi 600") << "label_printer_dpi"
                                 << "600"
                                 << "203"
                                 << "";
        QTest::newRow("dpi 300") << "label_printer_dpi"
                                 << "300"
                                 << "300"
                                 << "";
        QTest::newRow("dpi absent") << "label_printer_dpi"
                                    << ""
                                    << "203"
                                    << "";
        // A number stored as text is not converted, and in contrast to the protocol and media keys
        // the wrong type produces no log line here.
        QTest::newRow("dpi as text") << "label_printer_dpi"
                                     << "\"300\""
                                     << "203"
                                     << "";
        // Loading accepts 0 to 15, both ends included. A value outside is treated as no setting at
        // all and is not pulled to the nearest end; that clamping happens only on saving.
        QTest::newRow("darkness 16") << "label_print_darkness"
                                     << "16"
                                     << "none"
                                     << "";
        QTest::newRow("darkness -1") << "label_print_darkness"
                                     << "-1"
                                     << "none"
                                     << "";
        QTest::newRow("darkness 0") << "label_print_darkness"
                                    << "0"
                                    << "0"
                                    << "";
        QTest::newRow("darkness 15") << "label_print_darkness"
                                     << "15"
                                     << "15"
                                     << "";
        // A fraction is an unreadable value and not a rounded one: 7.5 becomes neither 7 nor 8,
        // and the failure is logged.
        QTest::newRow("darkness fraction") << "label_print_darkness"
                                           << "7.5"
                                           << "none"
                                           << "LabelDarknessStore: could not read print darkness: ";
        // The printer is stored as a string that itself holds JSON, so this row is a valid
        // preference value whose inner text fails to parse.
        QTest::newRow("printer not JSON")
            << "label_printer_connection"
            << "\"{not json\""
            << "none"
            << "LabelPrinterStore: could not read saved label printer: ";
        // Empty text means no printer was saved, so it stays quiet like an absent key, whereas
        // broken text is logged.
        QTest::newRow("printer empty text") << "label_printer_connection"
                                            << "\"\""
                                            << "none"
                                            << "";
        QTest::newRow("printer absent") << "label_printer_connection"
                                        << ""
                                        << "none"
                                        << "";
        // The inner text parses here, but it is a list where an object is required, and it is
        // reported the same way as broken JSON.
        QTest::newRow("printer not a record")
            << "label_printer_connection"
            << "\"[1,2]\""
            << "none"
            << "LabelPrinterStore: could not read saved label printer: ";
    }
    // One body serves every store: the key column decides which loader runs, and each result is
    // turned into text so that all rows share one expected column.
    void storesReadTheirKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        QFETCH(QString, console);
        // An empty cell means the key is never written, which is different from the row that
        // stores an empty string, whose cell holds two quote marks.
        if (!stored.isEmpty())
            QVERIFY(Preferences::instance().setValue(key, jsonOf(stored)));
        // Capturing starts after the preference has been written, so only lines from the load
        // itself can decide the console check.
        LogCapture lines;
        QString got;
        if (key == LabelLanguageStore::languageKey)
            got = QCoro::waitFor(LabelLanguageStore::loadLanguage()).toString();
        else if (key == LabelLanguageStore::dpiKey)
            got = QString::number(QCoro::waitFor(LabelLanguageStore::loadDpi()));
        else if (key == LabelMediaStore::key)
            got = QCoro::waitFor(LabelMediaStore::load()).toString();
        else if (key == LabelDarknessStore::key) {
            const auto darkness = QCoro::waitFor(LabelDarknessStore::load());
            // Darkness 0 is a real setting, so the test is on the optional having a value and not
            // on the number being non-zero.
            got = darkness ? QString::number(*darkness) : QStringLiteral("none");
        } else {
            // The last branch takes whatever key is left, so a table row for a new store needs its
            // own branch above or it would be read as a printer.
            const auto printer = QCoro::waitFor(LabelPrinterStore::load());
            got = printer ? LabelPrinterStore::describe(*printer) : QStringLiteral("none");
        }
        QCOMPARE(got, loaded);
        // With no line expected, the load must log nothing whatsoever. Otherwise the given text
        // only has to occur in the log, because the error details that follow it are not fixed.
        if (console.isEmpty())
            QVERIFY2(lines.texts().isEmpty(), qPrintable(lines.all()));
        else
            QVERIFY2(lines.contains(console), qPrintable(lines.all()));
    }

    void storesWriteTheirKeys()
    {
        Preferences& prefs = Preferences::instance();
        // Saving does not check the resolution: 600 is written as it is, and only the load
        // replaces it with 203.
        QVERIFY(QCoro::waitFor(LabelLanguageStore::saveDpi(600)));
        QCOMPARE(prefs.value(QStringLiteral("label_printer_dpi")), QJsonValue(600));
        QCOMPARE(QCoro::waitFor(LabelLanguageStore::loadDpi()), 203);
        QVERIFY(QCoro::waitFor(LabelLanguageStore::saveLanguage(labelprint::LabelLanguage::zpl)));
        QCOMPARE(prefs.value(QStringLiteral("label_printer_protocol")), QJsonValue("zpl"));
        // The value is written in lower case, the one spelling that the load recognises; writing
        // the enum name instead would come back as gap.
        QVERIFY(QCoro::waitFor(LabelMediaStore::save(labelprint::LabelMedia::blackMark)));
        QCOMPARE(prefs.value(QStringLiteral("label_media_type")), QJsonValue("blackmark"));

        const struct {
            std::optional<int> saved;
            // Saving limits the value to 0 to 15: 20 becomes 15, -5 becomes 0 and 8 stays. Saving
            // no value removes the key, which reads back as Undefined.
            QJsonValue written;
        } darkness[] = { { 20, 15 }, { -5, 0 }, { 8, 8 }, { std::nullopt, QJsonValue::Undefined } };
        for (const auto& d : darkness) {
            QVERIFY(QCoro::waitFor(LabelDarknessStore::save(d.saved)));
            QCOMPARE(prefs.value(QStringLiteral("label_print_darkness")), d.written);
        }
        // Relies on the row without a value being the last one in the list, after 8 had been
        // stored, so this shows a removal and not just a key that was never there.
        QVERIFY(!prefs.contains(QStringLiteral("label_print_darkness")));

        // A receipt printer saved as the label printer comes back as one.
        const ThermalPrinter receipt { .id = "bar",
            .deviceName = "Bar",
            .address = "192.168.1.50",
            .port = "9100",
            .purpose = PrinterPurpose::receipt,
            .isDefault = true };
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(receipt)));
        const auto back = QCoro::waitFor(LabelPrinterStore::load());
        // QVERIFY leaves the function when it fails, so the lines below can dereference the
        // optional.
        QVERIFY(back);
        QVERIFY(back->purpose == PrinterPurpose::label);
        QCOMPARE(back->address, receipt.address);
        QVERIFY(back->isDefault);
        // Clearing removes the key itself, so a later load takes the quiet "absent" path and
        // returns no printer.
        QVERIFY(QCoro::waitFor(LabelPrinterStore::clear()));
        QVERIFY(!prefs.contains(LabelPrinterStore::key));
        QCOMPARE(QCoro::waitFor(LabelPrinterStore::load()), std::nullopt);
    }

    void describeNamesTheConnection_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("text");
        // The enum travels through the table as an int and is cast back in the test body, so it
        // needs no metatype of its own.
        const int net = int(PrinterConnectionType::network);
        QTest::newRow("network") << net << "192.168.1.50"
                                 << "9101"
                                 << "Bar · 192.168.1.50:9101";
        // A network printer without a port is described with port 9100, the usual raw printing
        // port.
        QTest::newRow("network without port") << net << "192.168.1.50"
                                              << ""
                                              << "Bar · 192.168.1.50:9100";
        // A missing address is not replaced by anything: the text keeps its colon and port with
        // nothing in front.
        QTest::newRow("network without address") << net << ""
                                                 << "9101"
                                                 << "Bar · :9101";
        QTest::newRow("usb") << int(PrinterConnectionType::usb) << ""
                             << ""
                             << "Bar · USB";
        // Only network printers show where they are. The Bluetooth row has an address on purpose,
        // to show that it stays out of the text.
        QTest::newRow("bluetooth") << int(PrinterConnectionType::bluetooth) << "AA:BB"
                                   << ""
                                   << "Bar · Bluetooth";
        QTest::newRow("windows queue") << int(PrinterConnectionType::windowsSystem) << ""
                                       << ""
                                       << "Bar · Windows printer";
    }
    void describeNamesTheConnection()
    {
        QFETCH(int, type);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, text);
        ThermalPrinter printer { .id = "bar", .deviceName = "Bar" };
        printer.connectionType = PrinterConnectionType(type);
        // Empty cells leave the printer's field untouched, so the description meets a missing
        // address or port and not an empty one.
        if (!address.isEmpty())
            printer.address = address;
        if (!port.isEmpty())
            printer.port = port;
        QCOMPARE(LabelPrinterStore::describe(printer), text);
    }

    // ---- label content ----

    void labelContentOfARow_data()
    {
        QTest::addColumn<LabelItemFields>("item");
        QTest::addColumn<std::optional<double>>("weight");
        QTest::addColumn<std::optional<int>>("pack");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("pluCode");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QStringList>("warnings");

        // Tea has PLU 123 and costs 200 per kg. For 750 g the price is 200 × 0.75 = 150, and the
        // code is #W, then 1230000 (the PLU filled up with zeros on the right), 0750 for the grams
        // and 020000 for the rate of 200.00 in paise. The code carries the rate, not the 150 to be
        // paid.
        const LabelItemFields tea { 2, "kg", "123", "", "200" };
        // PLU 7 digits, grams 4, the rate per kg in paise 6.
        QTest::newRow("750 g at 200 per kg")
            << tea << std::optional<double>(750) << std::optional<int>() << 150.0
            << "#W12300000750020000"
            << "#W12300000750020000" << QStringList();
        // Without a PLU no weight code can be built, so the label falls back to the item's own
        // barcode. The weight price of 150 is unaffected, since it does not depend on the code.
        QTest::newRow("weighed without PLU")
            << LabelItemFields { 2, "kg", "", "5012345000123", "200" } << std::optional<double>(750)
            << std::optional<int>() << 150.0 << "<none>"
            << "5012345000123"
            << QStringList { "Weight label for \"Tea\" printed with the item barcode: the item has "
                             "no PLU code" };
        // For pounds the weight is taken in the item's own unit, so 2 × 4 = 8 with no division by
        // 1000. The weight code holds grams, so the label prints the plain PLU, as the item has no
        // barcode.
        QTest::newRow("weighed in another unit")
            << LabelItemFields { 2, "lb", "123", "", "4" } << std::optional<double>(2)
            << std::optional<int>() << 8.0 << "123"
            << "123"
            << QStringList { "Weight label for \"Tea\" printed with the item barcode: its weight "
                             "unit is not grams" };
        // 12500 g needs five digits and the layout has four, so 9999 is the most that fits. The
        // price is still worked out in full: 12.5 × 200 = 2500.
        QTest::newRow("weighed, too heavy for the layout")
            << tea << std::optional<double>(12500) << std::optional<int>() << 2500.0 << "123"
            << "123"
            << QStringList { "Weight label for \"Tea\" printed with the item barcode: the "
                             "weight/PLU/price does not fit the branch scale barcode format" };
        // Volume is priced like weight, 500 of a thousandth of a litre at 80 giving 40, but a
        // weight code is not attempted, so the plain PLU appears without a warning.
        QTest::newRow("volume item")
            << LabelItemFields { 3, "l", "77", "", "80" } << std::optional<double>(500)
            << std::optional<int>() << 40.0 << "77"
            << "77" << QStringList();
        // An item's own barcode takes precedence over a pack code. The price then stays at 12.50
        // for one piece, even though the row asks for a pack of 6.
        QTest::newRow("piece with its own barcode")
            << LabelItemFields { 1, "", "45", "5000111", "12.50" } << std::optional<double>()
            << std::optional<int>(6) << 12.5 << "45"
            << "5000111" << QStringList();
        // PLU 7 digits, 3 for the pieces, the pack price in paise 6.
        QTest::newRow("pack of 6 at 12.50")
            << LabelItemFields { 1, "", "45", "", "12.50" } << std::optional<double>()
            << std::optional<int>(6) << 75.0 << "#P4500000006007500"
            << "#P4500000006007500" << QStringList();
        // No pack quantity counts as one piece: 4500000 for the PLU, 001 for the pieces and 001250
        // for 12.50. A pack of 6 multiplies the price instead, 6 × 12.50 = 75, written as 007500.
        QTest::newRow("single piece")
            << LabelItemFields { 1, "", "45", "", "12.50" } << std::optional<double>()
            << std::optional<int>() << 12.5 << "#P4500000001001250"
            << "#P4500000001001250" << QStringList();
        // Three digits hold at most 999 pieces. When the pack code is refused, the price goes back
        // to that of one piece, 12.50, and is not multiplied by 1000, so the price and the plain
        // item code agree.
        QTest::newRow("pack of 1000")
            << LabelItemFields { 1, "", "45", "", "12.50" } << std::optional<double>()
            << std::optional<int>(1000) << 12.5 << "45"
            << "45"
            << QStringList { "Pack label for \"Tea\" printed with the item code: pieces in pack "
                             "must be 1 to 999" };
        // 6 × 9000 = 54000, which is 5400000 in paise: seven digits where the layout has six. As
        // with too many pieces, the label shows the single price and the plain code.
        QTest::newRow("pack price too big")
            << LabelItemFields { 1, "", "45", "", "9000" } << std::optional<double>()
            << std::optional<int>(6) << 9000.0 << "45"
            << "45"
            << QStringList {
                   "Pack label for \"Tea\" printed with the item code: 6 pieces at the pack "
                   "price does not fit the branch scale barcode format"
               };
    }
    void labelContentOfARow()
    {
        QFETCH(LabelItemFields, item);
        QFETCH(std::optional<double>, weight);
        QFETCH(std::optional<int>, pack);
        QFETCH(double, price);
        QFETCH(QString, pluCode);
        QFETCH(QString, barcode);
        QFETCH(QStringList, warnings);
        const Product product = itemOf(item);
        LabelPrintingService service;
        // Warnings leave the service in two ways, through this callback and through the log. The
        // callback must deliver exactly the expected list, so an unexpected extra warning fails
        // the row.
        QStringList heard;
        LogCapture lines;
        const LabelData data = service.buildLabelData(product, rowOf(product, weight, pack), {},
            LabelSizes::getById("3x2"), [&](const QString& w) { heard << w; });
        QCOMPARE(data.price, std::optional<double>(price));
        QCOMPARE(optionalText(data.pluCode), pluCode);
        QCOMPARE(optionalText(data.barcode), barcode);
        QCOMPARE(heard, warnings);
        for (const QString& w : warnings)
            QVERIFY(lines.contains(QStringLiteral("\u26A0\uFE0F ") + w));
        // The packaging date comes from the shared clock, which stands still here, so an exact
        // comparison is possible.
        QCOMPARE(data.packagingDate, clock->now());
        // The net weight is the row's weight unchanged, in the unit it was entered, and stays
        // absent for items sold by the piece.
        QCOMPARE(data.netWeight, weight);
    }

    void ingredientsFitTheLabel_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("printedLength");
        QTest::addColumn<bool>("reported");
        // The lengths include the three dots: 72 kept characters plus 3 make 75, and likewise 87 +
        // 3 = 90 and 102 + 3 = 105. The limit depends on size and protocol together, as the same
        // 3x2 label keeps all 120 characters under escPos.
        QTest::newRow("3x2 zpl") << "3x2" << int(PrinterProtocol::zpl) << 75 << true;
        QTest::newRow("3x2 escpos") << "3x2" << int(PrinterProtocol::escPos) << 120 << false;
        QTest::newRow("2x1 autodetect") << "2x1" << int(PrinterProtocol::autoDetect) << 90 << true;
        QTest::newRow("4x6 epl") << "4x6" << int(PrinterProtocol::epl) << 105 << true;
        QTest::newRow("custom zpl") << "custom" << int(PrinterProtocol::zpl) << 75 << true;
        // An empty size id means there is no label to fit, so the text stays whole even with zpl,
        // which shortens it for the sizes above.
        QTest::newRow("no size") << "" << int(PrinterProtocol::zpl) << 120 << false;
    }
    void ingredientsFitTheLabel()
    {
        QFETCH(QString, size);
        QFETCH(int, protocol);
        QFETCH(int, printedLength);
        QFETCH(bool, reported);
        // 120 characters; the 72nd is followed by a blank that must not stay.
        const QString text = QString(71, 'a') + QStringLiteral("b ") + QString(47, 'c');
        Product product = itemOf({});
        product.ingredients = text;
        LabelPrintingService service;
        QStringList heard;
        LogCapture quiet;
        const LabelData data = service.buildLabelData(
            product, rowOf(product, {}, {}), LabelContentOptions { .printIngredients = true },
            LabelSizes::getById(size), [&](const QString& w) { heard << w; },
            PrinterProtocol(protocol));
        // Checked first because the lines below dereference the optional.
        QVERIFY(data.ingredients);
        QCOMPARE(data.ingredients->size(), printedLength);
        if (reported) {
            QVERIFY(data.ingredients->endsWith(QStringLiteral("...")));
            // Dropping the three dots exposes the last kept character. A blank there would print
            // as a gap before the dots, which is why the text has one right after its 72nd
            // character.
            QVERIFY(!data.ingredients->chopped(3).endsWith(' '));
            QCOMPARE(heard,
                QStringList {
                    QStringLiteral("Ingredients for \"Tea\" were shortened to fit the %1 label")
                        .arg(size) });
        } else {
            QCOMPARE(*data.ingredients, text);
            QVERIFY(heard.isEmpty());
        }
        // Without the ingredients option nothing is printed.
        QCOMPARE(
            service.buildLabelData(product, rowOf(product, {}, {}), {}).ingredients, std::nullopt);
    }

    void namesAddressAndAllergens_data()
    {
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<bool>("printBusiness");
        QTest::addColumn<bool>("printBranch");
        QTest::addColumn<QString>("businessLine");
        QTest::addColumn<QString>("branchLine");
        // Typed names win only when something is left after trimming. An empty text and one made
        // of blanks both fall back to the saved store's names.
        QTest::newRow("the store's names") << ""
                                           << "  " << true << true << "Brelvo Foods"
                                           << "Main";
        QTest::newRow("typed names") << " Tea House "
                                     << "Depot" << true << true << "Tea House"
                                     << "Depot";
        // The comparison is made on the resolved names: the typed business name Main equals the
        // branch name taken from the store, so the branch line is left out.
        QTest::newRow("equal names print once") << "Main"
                                                << "" << true << true << "Main"
                                                << "<none>";
        QTest::newRow("switched off") << "Tea House"
                                      << "Depot" << false << false << "<none>"
                                      << "<none>";
        // With the business name switched off there is nothing to duplicate, so the branch line
        // prints on its own.
        QTest::newRow("branch alone") << ""
                                      << "" << false << true << "<none>"
                                      << "Main";
    }
    void namesAddressAndAllergens()
    {
        QFETCH(QString, business);
        QFETCH(QString, branch);
        QFETCH(bool, printBusiness);
        QFETCH(bool, printBranch);
        QFETCH(QString, businessLine);
        QFETCH(QString, branchLine);
        Product product = itemOf({});
        // Covers the three cases of the allergen texts: a known key gets its full wording (nuts
        // becomes Tree nuts), an unknown one only a capital letter, and an empty entry stays in
        // its place instead of being dropped.
        product.allergens = QStringList { "nuts", "kiwi", "gluten", "" };
        LabelPrintingService service;
        const LabelData data = service.buildLabelData(product, rowOf(product, {}, {}),
            LabelContentOptions { .address = "  1 Quay Street ",
                .branchName = branch,
                .businessName = business,
                .printAllergens = true,
                .printBranchName = printBranch,
                .printBusinessName = printBusiness });
        QCOMPARE(optionalText(data.manufacturerName), businessLine);
        QCOMPARE(optionalText(data.branchName), branchLine);
        QCOMPARE(data.manufacturerAddress, std::optional<QString>("1 Quay Street"));
        QCOMPARE(data.allergens,
            std::optional<QStringList>({ "Tree nuts", "Kiwi", "Cereals containing gluten", "" }));
        // The licence is not among the label options; it is taken from the nested licenses object
        // of the saved store info.
        QCOMPARE(data.fssaiLicense, std::optional<QString>("10012345000123"));
    }

    void businessFallsBackToTheBranch()
    {
        // A name made of blanks counts as missing, so the branch name steps in. The address check
        // also shows that saved values are trimmed.
        saveStore({ { "tenantName", "   " } });
        QCOMPARE(LabelPrintingService::businessNameForLabels(), std::optional<QString>("Main"));
        QCOMPARE(LabelPrintingService::branchAddressForLabels(),
            std::optional<QString>("12 Market Road"));
        // With nothing usable left the result is an absent value and not an empty string.
        saveStore({ { "tenantName", "" }, { "branchName", "" }, { "branchAddress", "" } });
        QCOMPARE(LabelPrintingService::businessNameForLabels(), std::nullopt);
        QCOMPARE(LabelPrintingService::branchAddressForLabels(), std::nullopt);
    }

    void packQuantityHints_data()
    {
        QTest::addColumn<LabelItemFields>("item");
        QTest::addColumn<std::optional<int>>("pack");
        QTest::addColumn<QString>("hint");
        // The hints follow the limits of the pack code: 1 to 999 pieces and a pack price of at
        // most six digits in paise. Six pieces make 75.00, which fits; at 9000 each they make
        // 54000.00, which does not.
        const LabelItemFields biscotti { 1, "", "45", "", "12.50" };
        QTest::newRow("1000 pieces") << biscotti << std::optional<int>(1000) << "1 to 999";
        // Zero is a wrong quantity and gets a hint, while no quantity at all is allowed and gets
        // none.
        QTest::newRow("no pieces") << biscotti << std::optional<int>(0) << "1 to 999";
        QTest::newRow("one piece") << biscotti << std::optional<int>(1) << "<none>";
        QTest::newRow("no pack") << biscotti << std::optional<int>() << "<none>";
        QTest::newRow("six fit") << biscotti << std::optional<int>(6) << "<none>";
        QTest::newRow("six too dear") << LabelItemFields { 1, "", "45", "", "9000" }
                                      << std::optional<int>(6) << "Too big for the barcode";
        // A pack quantity means nothing for a weighed item, so even 1000 brings no hint.
        QTest::newRow("weighed item") << LabelItemFields { 2, "kg", "123", "", "200" }
                                      << std::optional<int>(1000) << "<none>";
    }
    void packQuantityHints()
    {
        QFETCH(LabelItemFields, item);
        QFETCH(std::optional<int>, pack);
        QFETCH(QString, hint);
        const Product product = itemOf(item);
        LogCapture quiet;
        QCOMPARE(
            optionalText(LabelPrintingService::packQuantityHint(product, rowOf(product, {}, pack))),
            hint);
    }

    void batchNumbersFollowTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("batch");
        QTest::newRow("09:05 on 1 January 2026")
            << QDateTime(QDate(2026, 1, 1), QTime(9, 5)) << "BATCH-20260101-0905";
        // The 59 seconds are cut off and not rounded up: the batch number ends in 1430, so two
        // batches made within the same minute get the same number.
        QTest::newRow("14:30 on 5 March 2025")
            << QDateTime(QDate(2025, 3, 5), QTime(14, 30, 59)) << "BATCH-20250305-1430";
        QTest::newRow("just before midnight")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59)) << "BATCH-20251231-2359";
    }
    void batchNumbersFollowTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, batch);
        // The number is built from the shared clock, so moving that clock is enough. Each row
        // starts with a new clock from init(), so the change does not carry over.
        clock->setNow(now);
        QCOMPARE(LabelPrintingService::generateBatchNumber(), batch);
    }

    void unknownPiecesAndUnitsStayPlain()
    {
        // A saved layout is needed for pack codes; without it a piece item
        // prints its PLU.
        saveStore({ { "posSettings", QJsonObject {} } });
        const Product product = itemOf({ 1, "", "45", "", "12.50" });
        LabelPrintingService service;
        // The row asks for 6 pieces, but with no layout there is no pack code, so the price too
        // remains that of one piece.
        const LabelData data = service.buildLabelData(product, rowOf(product, {}, 6), {});
        QCOMPARE(data.barcode, std::optional<QString>("45"));
        QCOMPARE(data.price, std::optional<double>(12.5));
        // Weighed items sold per kg show grams, the unit in which their weight is entered, while a
        // piece item keeps its own unit text.
        QCOMPARE(LabelPrintingService::displayUnitFor(itemOf({ 2, "kg", "", "", "1" })),
            std::optional<QString>("g"));
        QCOMPARE(LabelPrintingService::displayUnitFor(itemOf({ 1, "pc", "", "", "1" })),
            std::optional<QString>("pc"));
    }

    // ---- back office ----

    void templatesFromTheBackOffice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        const QByteArray twoTemplates = R"({"status":true,"data":[
            {"id":"simple","name":"Simple","description":"d"},
            {"id":"shelf","name":"Shelf","description":"d","is_fssai_compliant":true,"supported_sizes":["3x2"]}]})";
        // The ids of the built-in templates, in order, which are expected whenever the answer
        // cannot be used. The comparison is on the whole list, so adding or reordering built-in
        // templates means changing this too.
        const QStringList builtIn { "simple", "compliance_basic", "full_compliance", "retail",
            "minimal" };
        QTest::newRow("the back office's")
            << 200 << twoTemplates << QStringList { "simple", "shelf" };
        // An HTTP 200 is not enough: the status flag in the body must be true as well.
        QTest::newRow("status false")
            << 200 << QByteArray(R"({"status":false,"data":[]})") << builtIn;
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"Unauthenticated."})") << builtIn;
        // One template without a name discards the entire answer in favour of the built-in list,
        // instead of just skipping that entry.
        QTest::newRow("unreadable template")
            << 200
            << QByteArray(R"({"status":true,"data":[{"id":"simple","description":"no name"}]})")
            << builtIn;
        QTest::newRow("no data") << 200 << QByteArray(R"({"status":true})") << builtIn;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << builtIn;
        // An empty list in a good answer is taken at its word. Only a missing or unreadable list
        // brings in the built-in templates.
        QTest::newRow("an empty list stays empty")
            << 200 << QByteArray(R"({"status":true,"data":[]})") << QStringList();
    }
    void templatesFromTheBackOffice()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        // The answer has to be registered before the service is asked, since the request goes out
        // as soon as the call is awaited.
        fake->on("GET", QStringLiteral("/admin/labels/templates"), answer);
        LabelPrintingService service;
        LogCapture quiet;
        QStringList got;
        for (const LabelTemplate& t : QCoro::waitFor(service.getTemplates()))
            got << t.id;
        QCOMPARE(got, ids);
        const auto sent = fake->requestsTo(QStringLiteral("/admin/labels/templates"));
        // Exactly one request is expected in each row, so a failed answer, the 401 included, must
        // not be followed by a retry.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(quiet.contains(QStringLiteral("=== Fetching Label Templates ===")));
    }

    void templatesWhenTheBackOfficeIsAway()
    {
        // Destroying the fake leaves its old address in the API settings, so the calls below go to
        // a server that no longer answers.
        fake.reset();
        LabelPrintingService service;
        LogCapture lines;
        // A connection failure ends like a bad answer: templates fall back to the five built-in
        // ones, while inventory data has no substitute and comes back absent. Both are logged and
        // neither throws to the caller.
        QCOMPARE(QCoro::waitFor(service.getTemplates()).size(), 5);
        QVERIFY(lines.contains(QStringLiteral("❌ Error fetching templates: ")));
        QCOMPARE(QCoro::waitFor(service.getInventoryData(QStringLiteral("42"))), std::nullopt);
        QVERIFY(lines.contains(QStringLiteral("❌ Error fetching inventory data: ")));
    }

    void inventoryDataOfAnItem_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("data");
        // The expected text has batch_number first although the answer sends it last, because
        // QJsonObject keeps its keys sorted.
        QTest::newRow("expiry and batch")
            << 200
            << QByteArray(
                   R"({"status":true,"data":{"expiry_date":"2026-02-01","batch_number":"B7"}})")
            << R"({"batch_number":"B7","expiry_date":"2026-02-01"})";
        QTest::newRow("no data") << 200 << QByteArray(R"({"status":true})") << "<none>";
        QTest::newRow("status false")
            << 200 << QByteArray(R"({"status":false,"data":{"batch_number":"B7"}})") << "<none>";
        // The body alone would pass with its true status flag, so this row shows that the HTTP
        // status is checked too.
        QTest::newRow("server error")
            << 500 << QByteArray(R"({"status":true,"data":{}})") << "<none>";
    }
    void inventoryDataOfAnItem()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, data);
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        fake->on("GET", QStringLiteral("/admin/labels/item/42/inventory-data"), answer);
        LabelPrintingService service;
        LogCapture quiet;
        const auto got = QCoro::waitFor(service.getInventoryData(QStringLiteral("42")));
        QCOMPARE(got ? QString::fromUtf8(QJsonDocument(*got).toJson(QJsonDocument::Compact))
                     : QStringLiteral("<none>"),
            data);
        const auto sent = fake->requestsTo(QStringLiteral("/admin/labels/item/42/inventory-data"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-1"));
    }

    void anItemIdNeverChangesThePath()
    {
        LabelPrintingService service;
        LogCapture quiet;
        // The slash in the id is sent as %2F, so the id remains a single path segment and the
        // request cannot turn into one for the templates address. Counting all requests makes sure
        // that nothing else was sent.
        QCOMPARE(
            QCoro::waitFor(service.getInventoryData(QStringLiteral("../templates"))), std::nullopt);
        QVERIFY(fake->requestsTo(QStringLiteral("/admin/labels/templates")).isEmpty());
        QCOMPARE(fake->requests().size(), 1);
        QCOMPARE(fake->requests()[0].path,
            QStringLiteral("/admin/labels/item/..%2Ftemplates/inventory-data"));
    }

    // The demo outlet: five templates, an expiry and batch per item, and
    // its scale items as labels.
    void demoOutletServesTheLabelCalls()
    {
        // This server stands beside the fixture's own. Loading the API settings again points the
        // service at it, and the next init() points them back.
        FakeBackOffice demo;
        QVERIFY(demo.listen());
        DemoSeed::seed(demo);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(demo.apiBase()));
        LabelPrintingService service;
        LogCapture quiet;
        const auto templates = QCoro::waitFor(service.getTemplates());
        QCOMPARE(templates, LabelTemplate::getDefaultTemplates());
        QCOMPARE(templates[1].supportedSizes, QStringList({ "3x2", "4x6" }));
        const auto tea = QCoro::waitFor(service.getInventoryData(QStringLiteral("231")));
        QVERIFY(tea);
        QCOMPARE(tea->value("batch_number").toString(), QStringLiteral("LOT-231"));
        QVERIFY(QDateTime::fromString(tea->value("expiry_date").toString(), Qt::ISODate).isValid());
        // An item the demo outlet does not know gives no data, in the same way as a failed call.
        QCOMPARE(QCoro::waitFor(service.getInventoryData(QStringLiteral("999"))), std::nullopt);

        // Its loose tea (per kg, PLU 123) gets a scale code, its biscotti
        // pack (PLU 45) ingredients and allergens.
        ApiRequest menu;
        // The menu is fetched through the plain API service, so the products below pass through
        // the real JSON reading and not through itemOf.
        menu.path = QStringLiteral("/frontend/item");
        const HttpAnswer answer = QCoro::waitFor(ApiService().send(menu));
        QHash<QString, Product> byName;
        for (const QJsonValue& row : answer.jsonObject()->value("data").toArray()) {
            // Rows that cannot be read as a product are skipped here; the check on the two names
            // below catches the case where a needed one is among them.
            const auto product = Product::fromJson(row.toObject());
            if (product)
                byName.insert(product->name, *product);
        }
        // QHash::value returns a default product for a missing name, so without this check a
        // renamed demo item would show up later as a confusing barcode mismatch.
        QVERIFY(byName.contains("Loose Leaf Tea") && byName.contains("Biscotti Pack"));
        const Product looseTea = byName.value("Loose Leaf Tea");
        const LabelData teaLabel = service.buildLabelData(looseTea, rowOf(looseTea, 250, {}), {});
        // 1230000 is the PLU, 0250 the grams and 004000 the rate of 40.00 per kg, so 250 g cost 40
        // × 0.25 = 10.
        QCOMPARE(teaLabel.barcode, std::optional<QString>("#W12300000250004000"));
        QCOMPARE(teaLabel.price, std::optional<double>(10.0));
        QCOMPARE(teaLabel.weightUnit, std::optional<QString>("g"));
        const Product biscotti = byName.value("Biscotti Pack");
        const LabelData packLabel = service.buildLabelData(biscotti, rowOf(biscotti, {}, 4),
            LabelContentOptions { .printAllergens = true, .printIngredients = true });
        // 4500000 is the PLU, 004 the pieces and 000600 the pack price of 6.00, which makes 1.50
        // for one piece.
        QCOMPARE(packLabel.barcode, std::optional<QString>("#P4500000004000600"));
        QCOMPARE(packLabel.price, std::optional<double>(6.0));
        QVERIFY(packLabel.ingredients && packLabel.ingredients->startsWith("Wheat flour"));
        QCOMPARE(packLabel.allergens,
            std::optional<QStringList>(
                { "Cereals containing gluten", "Tree nuts", "Milk", "Eggs" }));
    }
};

// Creates the application object and runs the private slots as tests; QCoro::waitFor needs that
// application for its event loop. The moc output is included below because a class with Q_OBJECT
// is declared in this source and not in a header.
QTEST_MAIN(TestLabelPrinting)
#include "tst_label_printing.moc"
