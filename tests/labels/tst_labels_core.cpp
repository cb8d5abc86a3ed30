/*
 * Checks label printing from the job bytes up to a print over a loopback connection. The fixtures
 * at the top build fixed labels and roll formats, jobOf turns them into a job through
 * LabelCommandBuilders, and linesOf cuts the job into lines that the tests compare. Further tests
 * call the layout and text helpers directly, then the JSON models, the roll format checks and the
 * stored roll settings. Tests that touch Preferences or Clock change shared state, so they reset
 * it themselves; the others build what they need from local values.
 */
#include "Clock.h"
#include "LabelCommandBuilders.h"
#include "LabelCommandLayout.h"
#include "LabelCommandText.h"
#include "LabelLanguage.h"
#include "LabelMedia.h"
#include "LabelPrintRow.h"
#include "LabelSize.h"
#include "LabelStockSize.h"
#include "LabelTemplate.h"
#include "LabelTestTypes.h"
#include "Preferences.h"
#include "PrintingRig.h"
#include "RollFormat.h"
#include "RollFormatStore.h"
#include "TestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using labelprint::LabelCommandBuilders;
using labelprint::LabelCommandLayout;
using labelprint::LabelCommandText;
using labelprint::LabelLanguage;
using labelprint::LabelMedia;
using labelprint::LabelPrintRow;
using labelprint::LabelStockSize;
using labelprint::LabelTemplate;
using labelprint::RollFormat;
using labelprint::RollFormatStore;

// QtTest keeps each data column as a meta-type value, so the two types used as columns are
// declared to Qt here. The macro belongs at global scope, which is why it stands before the
// anonymous namespace and spells out the full type names.
Q_DECLARE_METATYPE(labelprint::LabelLanguage)
Q_DECLARE_METATYPE(labelprint::LabelMedia)

namespace {

// A fixed date keeps jobs the same on every run. The day and month differ, so swapping them would
// show: 5 March prints as 05-03-2025.
QDateTime packedOn()
{
    return QDateTime(QDate(2025, 3, 5), QTime(9, 30));
}

// The settings page's test label.
LabelData testLabel(const QString& name = QStringLiteral("TEST LABEL"))
{
    // No barcode is set, yet the jobs made from this label carry one: it is drawn from the PLU
    // code. Four digits make two Code 128 digit pairs, or 57 modules. Changing any value here also
    // changes the golden files that are compared with it.
    return LabelData { .productName = name,
        .price = 99.0,
        .pluCode = QStringLiteral("1234"),
        .packagingDate = packedOn() };
}

// The controller's sample label.
LabelData sampleLabel()
{
    // The seven-digit PLU code gives a longer barcode than the test label: three digit pairs, a
    // switch of code set and one single digit come to 90 modules. Beside the test label it shows
    // that each label in a print row gets its own module width.
    return LabelData { .productName = QStringLiteral("Sample Product"),
        .price = 99.0,
        .pluCode = QStringLiteral("1234567"),
        .netWeight = 250,
        .weightUnit = QStringLiteral("g"),
        .packagingDate = packedOn() };
}

// The roll is 2 x 38 + 2 = 78 mm wide. At 203 dpi a label is 304 by 200 dots and the gap between
// the columns is 16 dots; several expected lines below rest on these figures.
RollFormat twoAcross()
{
    return RollFormat {
        .labelWidthMm = 38, .labelHeightMm = 25, .columns = 2, .gapMm = 2, .rowGapMm = 3
    };
}

// Reads a golden file in binary mode, so its CR LF line ends stay as they are. A file that can't
// be opened gives an empty array, not an error, so a caller has to make sure that an empty result
// can't pass as a match.
QByteArray golden(const QString& name)
{
    // The directory macro must expand to a string literal, since it is joined to the slash at
    // compile time.
    QFile file(QStringLiteral(BRELVO_GOLDEN_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values a test may vary; the rest keep these defaults, which are the settings behind the
// test_label golden files. Tests fill it with designated initializers, which C++ accepts only in
// declaration order, so moving a field can stop them from compiling.
struct JobOptions {
    // Left alone, this is the default roll: one label of 76 x 51 mm across with a 3 mm row gap,
    // which is 607 by 408 dots with a gap of 24 at 203 dpi.
    RollFormat format;
    LabelMedia media = LabelMedia::gap;
    // Empty means that no darkness was asked for, which is different from 0: a value of 0 or less
    // still sends a command such as DENSITY 0.
    std::optional<int> darkness;
    int copies = 1;
    int dpi = 203;
    QString templateId = QStringLiteral("simple");
};

// The one place where the options are put into the argument order of forLanguage. Darkness, dpi
// and copies are all numbers, so a swap here could compile and still build a different job.
QByteArray jobOf(LabelLanguage language, const QList<LabelData>& labels, const JobOptions& o = {})
{
    return LabelCommandBuilders::forLanguage(
        language, o.darkness, o.dpi, o.format, labels, o.media, o.templateId, o.copies);
}

// The lines of a job; each must end in CR LF.
QStringList linesOf(const QByteArray& job)
{
    // A job with a wrong ending becomes one marker line. The line checks then fail with that text
    // in view, where a plain split would hide the missing line end.
    if (!job.endsWith("\r\n"))
        return { QStringLiteral("<job does not end in CR LF>") };
    QStringList lines = QString::fromLatin1(job).split(QStringLiteral("\r\n"));
    // The split leaves an empty string after the final CR LF. It is dropped so that the last entry
    // is the last command and line counts are true.
    lines.removeLast();
    return lines;
}

// Counts by the start of the line, so a command word inside a printed text isn't counted. The
// prefix has to be narrow enough for its language: a bare "B" works for EPL barcodes because the
// text lines there start with "A".
int countOf(const QStringList& lines, const QString& start)
{
    return int(std::count_if(
        lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(start); }));
}

} // namespace

// QtTest runs the private slots as tests and pairs a test with its rows by name: wrap_data feeds
// wrap. Rename both together, or QFETCH finds no columns. A failed QVERIFY or QCOMPARE returns
// from the slot at once, so later lines may rely on earlier checks, and clean-up placed after a
// check can be skipped.
class TestLabelsCore : public QObject {
    Q_OBJECT

private slots:
    // ---- jobs ----

    void goldenJobs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("job");
        const JobOptions plain;
        QTest::newRow("tspl") << "test_label.tspl" << jobOf(LabelLanguage::tspl, { testLabel() });
        QTest::newRow("zpl") << "test_label.zpl" << jobOf(LabelLanguage::zpl, { testLabel() });
        QTest::newRow("epl") << "test_label.epl" << jobOf(LabelLanguage::epl, { testLabel() });
        QTest::newRow("cpcl") << "test_label.cpcl" << jobOf(LabelLanguage::cpcl, { testLabel() });
        // Two different labels side by side, with darkness and two copies, so that column offsets,
        // density and print count are all held by one file.
        QTest::newRow("two across") << "two_across.tspl"
                                    << jobOf(LabelLanguage::tspl, { testLabel(), sampleLabel() },
                                           { .format = twoAcross(), .darkness = 8, .copies = 2 });
        // Adds the expiry date, batch and licence number to the sample label and picks the
        // compliance template, as the simple test label sets none of these.
        LabelData compliant = sampleLabel();
        compliant.expiryDate = QDateTime(QDate(2025, 4, 4), QTime(0, 0));
        compliant.batchNumber = QStringLiteral("B001");
        compliant.fssaiLicense = QStringLiteral("12345678901234");
        QTest::newRow("compliance basic")
            << "compliance_basic.tspl"
            << jobOf(LabelLanguage::tspl, { compliant },
                   { .templateId = QStringLiteral("compliance_basic") });
    }
    void goldenJobs()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, job);
        const QByteArray expected = golden(file);
        // Golden returns nothing for a file it can't open, so a wrong path is reported here and
        // not as a difference in the job.
        QVERIFY(!expected.isEmpty());
        // Latin-1 maps each byte to one character, so the comparison is still exact, and a failure
        // shows readable commands instead of hex.
        QCOMPARE(QString::fromLatin1(job), QString::fromLatin1(expected));
    }

    void twoAcrossInZpl()
    {
        // Each size is rounded to dots first and then added up: 304 + 16 + 304 = 624. The feed job
        // checked at the end rounds the sum instead, 78 mm being 623.4 dots, and gets 623.
        const QStringList lines = linesOf(jobOf(LabelLanguage::zpl, { testLabel(), sampleLabel() },
            { .format = twoAcross(), .darkness = 8, .copies = 2 }));
        // ZPL darkness runs to 30 where the setting runs to 15, so 8 is sent as 16. The command
        // stands before ^XA, outside the label format.
        QCOMPARE(lines.first(), "~SD16");
        QCOMPARE(lines.mid(1, 3), QStringList({ "^XA", "^PW624", "^LL200" }));
        // The PLU code 1234 has 57 modules, which take 228 of the 280 dots in the content box at 4
        // dots each. The 90 modules of 1234567 take 270 dots at 3 each and would need 360 at 4, so
        // the second label gets the narrower bars.
        QVERIFY(lines.contains("^BY4,3,67"));
        QVERIFY(lines.contains("^BY3,3,67"));
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({ "^PQ2", "^XZ" }));
        // The feed job converts the 78 mm roll at once: a dot narrower.
        const QStringList feed = linesOf(
            LabelCommandBuilders::alignFor(LabelLanguage::zpl, 203, twoAcross(), LabelMedia::gap));
        QVERIFY(feed.contains("^PW623"));
    }

    void copiesAndDarknessAreClamped_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("darkness");
        QTest::addColumn<QString>("expected");
        // The line that carries the copy count in each language. In CPCL it is the last number of
        // the header, after the height of 408 dots.
        const QList<std::pair<LabelLanguage, QString>> oneCopy
            = { { LabelLanguage::tspl, "PRINT 1,1" }, { LabelLanguage::zpl, "^PQ1" },
                  { LabelLanguage::epl, "P1" }, { LabelLanguage::cpcl, "! 0 200 200 408 1" } };
        for (const auto& [language, line] : oneCopy) {
            // Zero and negative counts must both print one label. The darkness of 5 is in range
            // and only fills the column.
            for (const int copies : { 0, -1 })
                QTest::addRow("%s copies %d", qPrintable(language.id()), copies)
                    << language << copies << 5 << line;
        }
        // The limits are 0 and 15, with ZPL sent at twice the value: 20 becomes 15, or 30 for ZPL,
        // and -3 becomes 0 in all three. CPCL has no row because it sends no darkness.
        const QList<std::tuple<LabelLanguage, int, QString>> darkness
            = { { LabelLanguage::tspl, 20, "DENSITY 15" }, { LabelLanguage::epl, 20, "D15" },
                  { LabelLanguage::zpl, 20, "~SD30" }, { LabelLanguage::tspl, -3, "DENSITY 0" },
                  { LabelLanguage::epl, -3, "D0" }, { LabelLanguage::zpl, -3, "~SD0" } };
        for (const auto& [language, value, line] : darkness)
            QTest::addRow("%s darkness %d", qPrintable(language.id()), value)
                << language << 1 << value << line;
    }
    void copiesAndDarknessAreClamped()
    {
        QFETCH(LabelLanguage, language);
        QFETCH(int, copies);
        QFETCH(int, darkness);
        QFETCH(QString, expected);
        const QStringList lines
            = linesOf(jobOf(language, { testLabel() }, { .darkness = darkness, .copies = copies }));
        // Compares whole lines, so "P1" can't be satisfied by "P15". On failure the whole job is
        // shown on one line.
        QVERIFY2(lines.contains(expected), qPrintable(lines.join(" | ")));
    }

    void cpclSendsNoDarkness()
    {
        // Equal bytes with and without a darkness prove more than a search for one command would:
        // the value leaves no trace anywhere in the CPCL job.
        QCOMPARE(jobOf(LabelLanguage::cpcl, { testLabel() }, { .darkness = 20 }),
            jobOf(LabelLanguage::cpcl, { testLabel() }));
    }

    void mediaLines_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::addColumn<LabelMedia>("media");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // QtTest takes a value's type from what is streamed in, and it must equal the column's
        // type. The constants are therefore turned into LabelLanguage and LabelMedia explicitly
        // here and in the tables below.
        QTest::newRow("tspl continuous")
            << LabelLanguage(LabelLanguage::tspl) << LabelMedia(LabelMedia::continuous)
            << QStringList { "GAP 0 mm,0 mm" } << QStringList { "GAP 3.0 mm,0 mm" };
        QTest::newRow("epl continuous")
            << LabelLanguage(LabelLanguage::epl) << LabelMedia(LabelMedia::continuous)
            << QStringList { "Q408,0" } << QStringList { "Q408,24" };
        QTest::newRow("zpl continuous")
            << LabelLanguage(LabelLanguage::zpl) << LabelMedia(LabelMedia::continuous)
            << QStringList { "^MNN" } << QStringList { "^MNY" };
        // CPCL has no gap command for continuous paper, so the 3 mm gap is added to the label
        // length, 408 + 24 = 432 dots, and neither sense command is sent.
        QTest::newRow("cpcl continuous")
            << LabelLanguage(LabelLanguage::cpcl) << LabelMedia(LabelMedia::continuous)
            << QStringList { "! 0 200 200 432 1" } << QStringList { "GAP-SENSE", "BAR-SENSE" };
        QTest::newRow("tspl black mark")
            << LabelLanguage(LabelLanguage::tspl) << LabelMedia(LabelMedia::blackMark)
            << QStringList { "BLINE 3.0 mm,0 mm" } << QStringList { "GAP 3.0 mm,0 mm" };
        QTest::newRow("epl black mark")
            << LabelLanguage(LabelLanguage::epl) << LabelMedia(LabelMedia::blackMark)
            << QStringList { "Q408,B24" } << QStringList { "Q408,24" };
        QTest::newRow("zpl black mark")
            << LabelLanguage(LabelLanguage::zpl) << LabelMedia(LabelMedia::blackMark)
            << QStringList { "^MNM" } << QStringList { "^MNY" };
        // Black mark stock keeps the plain height of 408, as the printer finds the next label by
        // its mark.
        QTest::newRow("cpcl black mark")
            << LabelLanguage(LabelLanguage::cpcl) << LabelMedia(LabelMedia::blackMark)
            << QStringList { "BAR-SENSE", "! 0 200 200 408 1" } << QStringList { "GAP-SENSE" };
    }
    void mediaLines()
    {
        QFETCH(LabelLanguage, language);
        QFETCH(LabelMedia, media);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QStringList lines = linesOf(jobOf(language, { testLabel() }, { .media = media }));
        for (const QString& line : present)
            QVERIFY2(lines.contains(line), qPrintable(line));
        // The absent lines guard against a job that sends the right media command and the gap
        // command as well.
        for (const QString& line : absent)
            QVERIFY2(!lines.contains(line), qPrintable(line));
    }

    void onePrintRowPerSection_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::addColumn<QString>("sectionStart");
        QTest::addColumn<QString>("barcode");
        // Each language has a line that opens a print row and one that occurs once for each
        // barcode; counting the two shows how the labels were shared out.
        QTest::newRow("tspl") << LabelLanguage(LabelLanguage::tspl) << "SIZE "
                              << "BARCODE ";
        QTest::newRow("epl") << LabelLanguage(LabelLanguage::epl) << "N"
                             << "B";
        QTest::newRow("zpl") << LabelLanguage(LabelLanguage::zpl) << "^XA"
                             << "^BY";
        QTest::newRow("cpcl") << LabelLanguage(LabelLanguage::cpcl) << "! 0 "
                              << "BARCODE ";
    }
    void onePrintRowPerSection()
    {
        QFETCH(LabelLanguage, language);
        QFETCH(QString, sectionStart);
        QFETCH(QString, barcode);
        // Five labels on a roll of two columns need three rows, holding 2, 2 and 1. An odd number
        // is needed to reach the half-filled last row.
        const QList<LabelData> five(5, testLabel());
        const QStringList lines = linesOf(jobOf(language, five, { .format = twoAcross() }));
        QCOMPARE(countOf(lines, sectionStart), 3);
        // The last section holds the fifth label alone.
        qsizetype last = lines.size() - 1;
        // Walks back to the start of the last section. The count of three checked just above
        // guarantees that there is one, so the index can't run below zero.
        while (!lines[last].startsWith(sectionStart))
            --last;
        // One barcode in the last section and four before it show that the empty column prints
        // nothing and that no label is lost or repeated.
        QCOMPARE(countOf(lines.mid(last), barcode), 1);
        QCOMPARE(countOf(lines.mid(0, last), barcode), 4);
    }

    void otherLanguagesPrintTspl_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::newRow("escPos") << LabelLanguage(LabelLanguage::escPos);
        QTest::newRow("autoDetect") << LabelLanguage(LabelLanguage::autoDetect);
    }
    void otherLanguagesPrintTspl()
    {
        QFETCH(LabelLanguage, language);
        // The job is never empty, so a golden file that can't be read fails here too.
        QCOMPARE(jobOf(language, { testLabel() }), golden("test_label.tspl"));
        // TSPL gives its sizes in millimetres, so tsplAlign takes no dpi, and the 300 passed to
        // alignFor must make no difference.
        QCOMPARE(LabelCommandBuilders::alignFor(language, 300, RollFormat(), LabelMedia::gap),
            LabelCommandBuilders::tsplAlign(RollFormat(), LabelMedia::gap));
    }

    void cpclResolution_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("header");
        QTest::newRow("203") << 203 << "! 0 200 200 ";
        QTest::newRow("300") << 300 << "! 0 300 300 ";
        // CPCL is sent with 200 or 300 in its header; the 600 dpi row shows that another
        // resolution falls back to 200.
        QTest::newRow("600") << 600 << "! 0 200 200 ";
    }
    void cpclResolution()
    {
        QFETCH(int, dpi);
        QFETCH(QString, header);
        QVERIFY(linesOf(jobOf(LabelLanguage::cpcl, { testLabel() }, { .dpi = dpi }))
                    .first()
                    .startsWith(header));
        // The print job and the feed job are built by different functions, so the header is
        // checked in both. If the two disagreed, the feed would use another scale than the labels.
        QVERIFY(linesOf(LabelCommandBuilders::cpclAlign(dpi, RollFormat(), LabelMedia::gap))
                    .first()
                    .startsWith(header));
    }

    // The whole byte string is compared, so the order of commands counts too. The dots follow from
    // the default roll at 203 dpi: 76 mm is 607.4 and becomes 607, 51 mm is 407.6 and becomes 408,
    // and 3 mm becomes 24.
    void feedJobs_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::addColumn<LabelMedia>("media");
        QTest::addColumn<QByteArray>("job");
        QTest::newRow("tspl")
            << LabelLanguage(LabelLanguage::tspl) << LabelMedia(LabelMedia::gap)
            << QByteArray("SIZE 76.0 mm,51.0 mm\r\nGAP 3.0 mm,0 mm\r\nDIRECTION 1\r\nFORMFEED\r\n");
        QTest::newRow("cpcl")
            << LabelLanguage(LabelLanguage::cpcl) << LabelMedia(LabelMedia::gap)
            << QByteArray("! 0 200 200 408 1\r\nPAGE-WIDTH 607\r\nGAP-SENSE\r\nFORM\r\nPRINT\r\n");
        QTest::newRow("cpcl continuous")
            << LabelLanguage(LabelLanguage::cpcl) << LabelMedia(LabelMedia::continuous)
            << QByteArray("! 0 200 200 432 1\r\nPAGE-WIDTH 607\r\nFORM\r\nPRINT\r\n");
        // The EPL job starts with an empty line, which is part of the expected bytes. The row uses
        // black mark stock, so the B in front of the gap of 24 dots is covered as well.
        QTest::newRow("epl") << LabelLanguage(LabelLanguage::epl)
                             << LabelMedia(LabelMedia::blackMark)
                             << QByteArray("\r\nN\r\nq607\r\nQ408,B24\r\nP1\r\n");
        QTest::newRow("zpl") << LabelLanguage(LabelLanguage::zpl) << LabelMedia(LabelMedia::gap)
                             << QByteArray("^XA\r\n^PW607\r\n^LL408\r\n^MNY\r\n^PH\r\n^XZ\r\n");
    }
    void feedJobs()
    {
        QFETCH(LabelLanguage, language);
        QFETCH(LabelMedia, media);
        QFETCH(QByteArray, job);
        QCOMPARE(LabelCommandBuilders::alignFor(language, 203, RollFormat(), media), job);
    }

    // ---- cleaning ----

    void textsAreCleaned_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        const QString cafe = QStringLiteral("Caf\u00E9\nLatte");
        QTest::newRow("tspl letter and line feed")
            << LabelLanguage(LabelLanguage::tspl) << cafe << R"(TEXT 24,24,"2",0,1,1,"Caf? Latte")";
        QTest::newRow("epl letter and line feed")
            << LabelLanguage(LabelLanguage::epl) << cafe << R"(A24,24,0,3,1,1,N,"Caf? Latte")";
        QTest::newRow("zpl letter and line feed")
            << LabelLanguage(LabelLanguage::zpl) << cafe << "^FO24,24^A0N,20,12^FDCaf? Latte^FS";
        QTest::newRow("cpcl letter and line feed")
            << LabelLanguage(LabelLanguage::cpcl) << cafe << "TEXT 7 0 24 24 Caf? Latte";
        const QString quoted = QStringLiteral(R"(Say "chai")");
        QTest::newRow("tspl quote") << LabelLanguage(LabelLanguage::tspl) << quoted
                                    << R"(TEXT 24,24,"2",0,1,1,"Say 'chai'")";
        QTest::newRow("epl quote")
            << LabelLanguage(LabelLanguage::epl) << quoted << R"(A24,24,0,3,1,1,N,"Say 'chai'")";
        // CPCL puts no quotes round its text, so a double quote in the name is printed unchanged
        // here, while TSPL and EPL turn it into a single one.
        QTest::newRow("cpcl quote")
            << LabelLanguage(LabelLanguage::cpcl) << quoted << R"(TEXT 7 0 24 24 Say "chai")";
        QTest::newRow("epl backslash") << LabelLanguage(LabelLanguage::epl) << R"(Tea\Milk)"
                                       << R"(A24,24,0,3,1,1,N,"Tea Milk")";
        // Caret, tilde and backslash each become a space, not nothing, so the words on either side
        // stay apart.
        QTest::newRow("zpl caret tilde backslash")
            << LabelLanguage(LabelLanguage::zpl) << R"(A^B~C\D)"
            << "^FO24,24^A0N,20,12^FDA B C D^FS";
    }
    void textsAreCleaned()
    {
        QFETCH(LabelLanguage, language);
        QFETCH(QString, name);
        QFETCH(QString, line);
        const QStringList lines = linesOf(jobOf(language, { testLabel(name) }));
        QVERIFY2(lines.contains(line), qPrintable(lines.join(" | ")));
    }

    // A product name never adds a command: the job keeps the lines of a
    // plain name, with only the name line changed.
    void namesStayText_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        // Commands of one language are tried in all four. Only the target's own special characters
        // are replaced: the carets stay in TSPL, EPL and CPCL but become spaces in ZPL. The CR LF
        // in the second name becomes a single space everywhere, since a line break ends a command.
        const QString zplName = QStringLiteral("Tea^XZ^XA^PQ99");
        const QString tsplName = QStringLiteral("Tea\r\nPRINT 1,999");
        QTest::newRow("zpl in tspl") << LabelLanguage(LabelLanguage::tspl) << zplName
                                     << R"(TEXT 24,24,"2",0,1,1,"Tea^XZ^XA^PQ99")";
        QTest::newRow("zpl in zpl") << LabelLanguage(LabelLanguage::zpl) << zplName
                                    << "^FO24,24^A0N,20,12^FDTea XZ XA PQ99^FS";
        QTest::newRow("zpl in epl") << LabelLanguage(LabelLanguage::epl) << zplName
                                    << R"(A24,24,0,3,1,1,N,"Tea^XZ^XA^PQ99")";
        QTest::newRow("zpl in cpcl")
            << LabelLanguage(LabelLanguage::cpcl) << zplName << "TEXT 7 0 24 24 Tea^XZ^XA^PQ99";
        QTest::newRow("tspl in tspl") << LabelLanguage(LabelLanguage::tspl) << tsplName
                                      << R"(TEXT 24,24,"2",0,1,1,"Tea PRINT 1,999")";
        QTest::newRow("tspl in zpl") << LabelLanguage(LabelLanguage::zpl) << tsplName
                                     << "^FO24,24^A0N,20,12^FDTea PRINT 1,999^FS";
        QTest::newRow("tspl in epl") << LabelLanguage(LabelLanguage::epl) << tsplName
                                     << R"(A24,24,0,3,1,1,N,"Tea PRINT 1,999")";
        QTest::newRow("tspl in cpcl")
            << LabelLanguage(LabelLanguage::cpcl) << tsplName << "TEXT 7 0 24 24 Tea PRINT 1,999";
    }
    void namesStayText()
    {
        QFETCH(LabelLanguage, language);
        QFETCH(QString, name);
        QFETCH(QString, line);
        // The baseline has the same label with a short harmless name. The names in the table fit
        // on one text line too, so wrapping can't change the number of lines.
        const QStringList plain = linesOf(jobOf(language, { testLabel(QStringLiteral("Tea")) }));
        const QStringList lines = linesOf(jobOf(language, { testLabel(name) }));
        // Equal sizes show that the name added no line, and they also keep the index valid for
        // both lists in the loop.
        QCOMPARE(lines.size(), plain.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i] != plain[i])
                QCOMPARE(lines[i], line);
        }
        // The loop only looks at lines that differ, so it would pass if the name were dropped and
        // nothing differed. This makes sure that the name line is really there.
        QVERIFY(lines.contains(line));
    }

    // ---- layout ----

    void fonts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("dpi");
        // The size asked for is 2.5 mm for normal and 3.5 mm for large text: 20 and 28 dots at 203
        // dpi, 30 and 41 at 300. ZPL scales its font to just that height. TSPL and EPL have fixed
        // fonts, so they take one near it, doubled if need be: 41 dots becomes a 20-dot font times
        // two.
        QTest::addColumn<QString>("normal"); // name x multiplier, height, character width
        QTest::addColumn<QString>("large");
        QTest::newRow("tspl 203") << "tspl" << 203 << "2x1 20 12"
                                  << "3x1 24 16";
        QTest::newRow("epl 203") << "epl" << 203 << "3x1 20 12"
                                 << "4x1 24 14";
        QTest::newRow("zpl 203") << "zpl" << 203 << "20x1 20 12"
                                 << "28x1 28 16";
        QTest::newRow("tspl 300") << "tspl" << 300 << "4x1 32 24"
                                  << "2x2 40 24";
        QTest::newRow("epl 300") << "epl" << 300 << "4x1 24 14"
                                 << "3x2 40 24";
        QTest::newRow("zpl 300") << "zpl" << 300 << "30x1 30 17"
                                 << "41x1 41 24";
    }
    void fonts()
    {
        QFETCH(QString, language);
        QFETCH(int, dpi);
        QFETCH(QString, normal);
        QFETCH(QString, large);
        // The three functions need the same signature, or the conditional has no common type. A
        // language name other than tspl or epl ends up at the ZPL font.
        const auto fontFor = language == "tspl" ? LabelCommandLayout::_tsplFont
            : language == "epl"                 ? LabelCommandLayout::_eplFont
                                                : LabelCommandLayout::_zplFont;
        // Puts the four fields into one string, so a row stays short and a failure shows the whole
        // choice at once.
        const auto text = [](const LabelCommandLayout::FontChoice& f) {
            return QStringLiteral("%1x%2 %3 %4")
                .arg(f.name)
                .arg(f.multiplier)
                .arg(f.height)
                .arg(f.charWidth);
        };
        QCOMPARE(text(fontFor(LabelCommandLayout::dots(2.5, dpi))), normal);
        QCOMPARE(text(fontFor(LabelCommandLayout::dots(3.5, dpi))), large);
    }

    // A Code 128 symbol is 11 modules wide; start, check and stop add 11 + 11 + 13 = 35. A pair of
    // digits shares one symbol. So 1234 is 35 + 2 x 11 = 57, and 12345 is 35 + 4 x 11 = 79: two
    // pairs, a switch of code set and the last digit.
    void code128Modules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modules");
        QTest::newRow("four digits") << "1234" << 57;
        QTest::newRow("five digits") << "12345" << 79;
        QTest::newRow("two digits alone") << "12" << 46;
        QTest::newRow("one digit") << "1" << 46;
        // Three letters, a switch to digit pairs and two pairs make six symbols: 35 + 66 = 101.
        // The next row switches the other way and has one letter fewer, so 90.
        QTest::newRow("letters then digits") << "ABC1234" << 101;
        QTest::newRow("digits then letters") << "1234AB" << 90;
    }
    void code128Modules()
    {
        QFETCH(QString, text);
        QFETCH(int, modules);
        QCOMPARE(LabelCommandLayout::_code128Modules(text), modules);
    }

    // 13 digits on a 38 mm label at 203 dpi: 123 modules with digit pairs,
    // 178 without (EPL), centred in the 280-dot content box.
    void barcodeFitOfThirteenDigits_data()
    {
        QTest::addColumn<bool>("packsDigits");
        QTest::addColumn<int>("moduleWidth");
        QTest::addColumn<int>("offset");
        // At 2 dots a module the pairs take 246 of 280 dots, which leaves 17 on each side. Without
        // pairs 2 dots would need 356, so the width drops to 1 and the offset becomes 51.
        QTest::newRow("pairs") << true << 2 << (280 - 123 * 2) / 2;
        QTest::newRow("epl") << false << 1 << (280 - 178) / 2;
    }
    void barcodeFitOfThirteenDigits()
    {
        QFETCH(bool, packsDigits);
        QFETCH(int, moduleWidth);
        QFETCH(int, offset);
        // A label 304 dots wide gets a margin of 12, half of the 24 used on the 607-dot default
        // label. The box keeps the margin on both sides: 304 - 2 x 12 = 280.
        const int margin = LabelCommandLayout::_margin(304);
        QCOMPARE(margin, 12);
        const auto box = LabelCommandLayout::_contentBox(304, margin, 0);
        QCOMPARE(box.width(), 280);
        const auto fit = LabelCommandLayout::_barcodeFit(QStringLiteral("8901234567890"),
            box.width(), LabelCommandLayout::_barcodeExtra(margin, 203), packsDigits, 203);
        QCOMPARE(fit.moduleWidth, moduleWidth);
        QCOMPARE(fit.offset, offset);
    }

    // A weighed label on 38 x 25 mm: the weight and packing date break in
    // two and the date line would reach into the barcode's room; without a
    // barcode nothing is reserved and the date fits.
    void smallLabelLines_data()
    {
        QTest::addColumn<std::optional<QString>>("barcode");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("barcode") << std::optional<QString>(QStringLiteral("8901234567890"))
                                 << QStringList { "Masala Chai", "MRP 120.00", "Net Wt 1000g" };
        QTest::newRow("no barcode")
            << std::optional<QString>()
            << QStringList { "Masala Chai", "MRP 120.00", "Net Wt 1000g", "Pkd 05-03-2025" };
    }
    void smallLabelLines()
    {
        QFETCH(std::optional<QString>, barcode);
        QFETCH(QStringList, texts);
        // There is no PLU code here on purpose. With one, the row without a barcode would still
        // draw bars and reserve their room.
        const LabelData label { .productName = QStringLiteral("Masala Chai"),
            .price = 120,
            .barcode = barcode,
            .netWeight = 1000,
            .weightUnit = QStringLiteral("g"),
            .packagingDate = packedOn() };
        // The arguments after the label are height in dots, shift, template, width in dots and
        // dpi. At 12 dots a character the 280-dot box holds 23, too few for the 27 characters of
        // weight and date on one line.
        const auto placed
            = LabelCommandLayout::_placeTspl(label, 200, 0, QStringLiteral("simple"), 304, 203);
        QStringList placedTexts;
        for (const auto& line : placed.lines)
            placedTexts << line.text;
        QCOMPARE(placedTexts, texts);
        // The position is set only when there is a barcode to draw, so has_value tells whether
        // bars will be printed.
        QCOMPARE(placed.barcodeY.has_value(), barcode.has_value());
        if (barcode)
            QCOMPARE(placed.moduleWidth, 2);
        // The same label goes through the complete builder as well, to show that the job draws a
        // barcode exactly when the layout placed one.
        const QStringList job = linesOf(jobOf(LabelLanguage::tspl, { label },
            { .format = RollFormat { .labelWidthMm = 38, .labelHeightMm = 25 } }));
        QCOMPARE(countOf(job, "BARCODE"), barcode ? 1 : 0);
    }

    void shiftKeepsTheBoxOnTheLabel_data()
    {
        QTest::addColumn<double>("shiftMm");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("none") << 0.0 << 12 << 292;
        // 20 mm is 160 dots. To the left the box would run from -148 to 132, and its left edge
        // stops at 0; to the right it would run from 172 to 452, and its right edge stops at 304.
        // The box gets narrower, it isn't pushed back whole.
        QTest::newRow("20 mm left") << -20.0 << 0 << 132;
        QTest::newRow("20 mm right") << 20.0 << 172 << 304;
    }
    void shiftKeepsTheBoxOnTheLabel()
    {
        QFETCH(double, shiftMm);
        QFETCH(int, left);
        QFETCH(int, right);
        const int shift = LabelCommandLayout::dots(shiftMm, 203);
        const auto box = LabelCommandLayout::_contentBox(304, 12, shift);
        QCOMPARE(box.left, left);
        QCOMPARE(box.right, right);
        const auto placed = LabelCommandLayout::_placeTspl(
            testLabel(), 200, shift, QStringLiteral("simple"), 304, 203);
        // The first text line starts at the left edge of the box, so it follows the shift. This
        // holds because the test label has no business name, which would put a centred header
        // first.
        QCOMPARE(placed.lines.first().x, left);
        // Checks only where the barcode starts. Its right end isn't covered here.
        QVERIFY(placed.barcodeX >= 0 && placed.barcodeX <= 304);
    }

    void wrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits, spaces collapse")
            << "MRP 99.00   Net Wt 250g" << 38 << QStringList { "MRP 99.00 Net Wt 250g" };
        // Two spaces mark the preferred break. Filling by words would give "Net Wt 1000g Pkd", 16
        // characters that fit in 19 and cut the date off from its caption; breaking at the mark
        // keeps the two parts whole.
        QTest::newRow("breaks at the marks") << "Net Wt 1000g  Pkd 05-03-2025" << 19
                                             << QStringList { "Net Wt 1000g", "Pkd 05-03-2025" };
        QTest::newRow("words") << "one two three four" << 9
                               << QStringList { "one two", "three", "four" };
        // The 25-letter word is longer than the width, so it starts on a line of its own and is
        // cut into 10, 10 and 5 letters.
        QTest::newRow("long word cut")
            << "Cardamom ABCDEFGHIJKLMNOPQRSTUVWXY" << 10
            << QStringList { "Cardamom", "ABCDEFGHIJ", "KLMNOPQRST", "UVWXY" };
        // At a width as small as 3 the text comes back unchanged, with its spaces, instead of
        // being cut into scraps.
        QTest::newRow("narrow width left alone")
            << "  long text  here" << 3 << QStringList { "  long text  here" };
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(LabelCommandText::_wrap(text, width), lines);
    }

    void headerLines_data()
    {
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");
        // Business and branch are joined by a dash when the result fits the width. Here it has 20
        // characters of 30.
        QTest::newRow("joined") << "Chai Point"
                                << "Andheri"
                                << "" << 30 << 3 << QStringList { "Chai Point - Andheri" };
        // Wrapped to 20 characters, business and branch take two lines each, four in all for a
        // limit of two. The branch is then dropped as a whole; it is not cut short.
        QTest::newRow("too many, business alone")
            << "Brelvo Bakery and Sweets"
            << "Koramangala Fourth Block"
            << "" << 20 << 2 << QStringList { "Brelvo Bakery and", "Sweets" };
        // The joined text is too wide, but two lines for the business and one for the branch just
        // fill the limit of three, so both are kept.
        QTest::newRow("both wrapped")
            << "Brelvo Bakery and Sweets"
            << "Koramangala"
            << "" << 20 << 3 << QStringList { "Brelvo Bakery and", "Sweets", "Koramangala" };
        QTest::newRow("address after")
            << "Chai Point"
            << ""
            << "12 MG Road, Pune" << 30 << 3 << QStringList { "Chai Point", "12 MG Road, Pune" };
        // A limit of zero is a normal input and gives an empty list, even though all three texts
        // are set.
        QTest::newRow("no room") << "Chai Point"
                                 << "Andheri"
                                 << "12 MG Road" << 30 << 0 << QStringList {};
    }
    void headerLines()
    {
        QFETCH(QString, business);
        QFETCH(QString, branch);
        QFETCH(QString, address);
        QFETCH(int, width);
        QFETCH(int, maxLines);
        QFETCH(QStringList, lines);
        QCOMPARE(LabelCommandText::headerLines(business, branch, address, width, maxLines), lines);
    }

    // The names head a roomy label, centred; a small label has no room.
    void headerOnTheLabel_data()
    {
        QTest::addColumn<LabelLanguage>("language");
        QTest::addColumn<RollFormat>("format");
        QTest::addColumn<QString>("line");
        const RollFormat small { .labelWidthMm = 38, .labelHeightMm = 25 };
        QTest::newRow("tspl") << LabelLanguage(LabelLanguage::tspl) << RollFormat()
                              << R"(TEXT 171,24,"2",0,1,1,"Chai Point - Andheri")";
        // TSPL and CPCL get a computed x position for the centred text. ZPL gets a field block as
        // wide as the content box, 607 - 2 x 24 = 559 dots, and the printer does the centring.
        QTest::newRow("zpl") << LabelLanguage(LabelLanguage::zpl) << RollFormat()
                             << "^FO24,24^FB559,1,0,C,0^A0N,20,12^FDChai Point - Andheri^FS";
        QTest::newRow("cpcl") << LabelLanguage(LabelLanguage::cpcl) << RollFormat()
                              << "TEXT 7 0 171 24 Chai Point - Andheri";
        // An empty expected line stands for "no header": the test then looks for the business name
        // anywhere in the job and must not find it.
        QTest::newRow("tspl small") << LabelLanguage(LabelLanguage::tspl) << small << QString();
    }
    void headerOnTheLabel()
    {
        QFETCH(LabelLanguage, language);
        QFETCH(RollFormat, format);
        QFETCH(QString, line);
        LabelData label = testLabel();
        label.manufacturerName = QStringLiteral("Chai Point");
        label.branchName = QStringLiteral("Andheri");
        const QString job = QString::fromLatin1(jobOf(language, { label }, { .format = format }));
        if (line.isEmpty())
            QVERIFY(!job.contains("Chai Point"));
        else
            QVERIFY2(linesOf(job.toLatin1()).contains(line), qPrintable(job));
    }

    // ---- models ----

    void languageFromId_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<LabelLanguage>("language");
        QTest::newRow("capitals") << std::optional<QString>("TSPL")
                                  << LabelLanguage(LabelLanguage::tspl);
        QTest::newRow("underscores")
            << std::optional<QString>("t_s_p_l") << LabelLanguage(LabelLanguage::tspl);
        QTest::newRow("ESC_POS") << std::optional<QString>("ESC_POS")
                                 << LabelLanguage(LabelLanguage::escPos);
        QTest::newRow("auto_detect")
            << std::optional<QString>("Auto_Detect") << LabelLanguage(LabelLanguage::autoDetect);
        QTest::newRow("cpcl") << std::optional<QString>("cpcl")
                              << LabelLanguage(LabelLanguage::cpcl);
        QTest::newRow("empty") << std::optional<QString>("")
                               << LabelLanguage(LabelLanguage::escPos);
        QTest::newRow("none") << std::optional<QString>() << LabelLanguage(LabelLanguage::escPos);
        QTest::newRow("unknown") << std::optional<QString>("dymo")
                                 << LabelLanguage(LabelLanguage::escPos);
    }
    void languageFromId()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(LabelLanguage, language);
        QCOMPARE(LabelLanguage::fromId(id).toString(), language.toString());
    }

    // Unlike the language, the media id must match letter for letter. Both "blackMark" and
    // "BLACKMARK" fall back to gap, so changing the case of the stored id would lose the setting
    // without an error.
    void mediaFromId_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<LabelMedia>("media");
        QTest::newRow("blackmark")
            << std::optional<QString>("blackmark") << LabelMedia(LabelMedia::blackMark);
        QTest::newRow("value name")
            << std::optional<QString>("blackMark") << LabelMedia(LabelMedia::gap);
        QTest::newRow("capitals") << std::optional<QString>("BLACKMARK")
                                  << LabelMedia(LabelMedia::gap);
        QTest::newRow("continuous")
            << std::optional<QString>("continuous") << LabelMedia(LabelMedia::continuous);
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
        // Pins the ids and also the order in which values() returns them.
        QStringList ids;
        for (const LabelLanguage language : LabelLanguage::values())
            ids << language.id();
        QCOMPARE(ids, QStringList({ "escpos", "zpl", "epl", "cpcl", "tspl", "autodetect" }));
        QCOMPARE(LabelLanguage(LabelLanguage::autoDetect).displayName(), "Auto-detect");
        QCOMPARE(LabelLanguage(LabelLanguage::tspl).toString(), "LabelLanguage.tspl");
        QCOMPARE(LabelMedia(LabelMedia::blackMark).toString(), "LabelMedia.blackMark");
        QCOMPARE(LabelMedia(LabelMedia::blackMark).displayName(), "Black mark");
        QCOMPARE(
            LabelMedia(LabelMedia::continuous).description(), "Plain paper with no gaps or marks");
    }

    void templateFromJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("sizes");
        const QJsonObject base { { "id", "shelf" }, { "name", "Shelf" },
            { "description", "Shelf edge" } };
        // Each variant copies the base object and changes one key, so a refusal can only come from
        // that key. The base has no sizes and is still read, with an empty list.
        QJsonObject mixed = base;
        // A number in the size list is turned into text and kept; a wrong type there doesn't
        // refuse the template, while the flag as text does.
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
            // QJsonObject gives an undefined value for an absent key, and isNull is false for
            // that. The check therefore demands that the key is written with a null, in line with
            // the count of six keys.
            QVERIFY(json.value("thumbnail_url").isNull());
            const std::optional<LabelTemplate> back = LabelTemplate::fromJson(json);
            QVERIFY(back);
            QCOMPARE(back->name, t.name);
            QCOMPARE(back->description, t.description);
            QCOMPARE(back->isFssaiCompliant, t.isFssaiCompliant);
            QCOMPARE(back->supportedSizes, t.supportedSizes);
            QVERIFY(!back->thumbnailUrl);
        }
        QCOMPARE(ids,
            QStringList({ "simple", "compliance_basic", "full_compliance", "retail", "minimal" }));
        QCOMPARE(defaults[1].toString(),
            "LabelTemplate(id: compliance_basic, name: Compliance Basic, FSSAI: true)");
        // Templates that differ only in their name are equal and hash alike. The hash has to
        // follow equality, or sets and hash tables would treat equal templates as different.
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
        QCOMPARE(names,
            QStringList({ QStringLiteral("2\" \u00D7 1\" (51mm \u00D7 25mm)"),
                QStringLiteral("3\" \u00D7 2\" (76mm \u00D7 51mm)"),
                QStringLiteral("4\" \u00D7 6\" (102mm \u00D7 152mm)"), "Custom Size" }));
        // The custom size is found like the others but measures 0 by 0, so code that uses the
        // dimensions has to handle it apart. An unknown id gives nothing at all.
        const auto custom = labelprint::LabelSize::getById("custom");
        QVERIFY(custom);
        QCOMPARE(custom->widthMm, 0);
        QCOMPARE(custom->heightMm, 0);
        QCOMPARE(labelprint::LabelSize::getById("3x2")->heightMm, 51);
        QVERIFY(!labelprint::LabelSize::getById("5x5"));
    }

    // Grams show at most one decimal and drop it when it is zero, so 500 stays "500 g" and 12.34
    // becomes "12.3 g". Kilograms and litres always show two. Without a unit the space after the
    // number remains, and without a weight the text is empty.
    void formattedWeight_data()
    {
        QTest::addColumn<std::optional<double>>("weight");
        QTest::addColumn<std::optional<QString>>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("grams") << std::optional<double>(500) << std::optional<QString>("g")
                               << "500 g";
        QTest::newRow("half gram")
            << std::optional<double>(12.5) << std::optional<QString>("g") << "12.5 g";
        QTest::newRow("one decimal")
            << std::optional<double>(12.34) << std::optional<QString>("g") << "12.3 g";
        QTest::newRow("kilograms")
            << std::optional<double>(1.2) << std::optional<QString>("kg") << "1.20 kg";
        QTest::newRow("litres keep capital")
            << std::optional<double>(2) << std::optional<QString>("L") << "2.00 L";
        QTest::newRow("no unit") << std::optional<double>(500) << std::optional<QString>()
                                 << "500 ";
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
        // The keys are compared in this exact order, which QJsonObject alone can't give because it
        // sorts its keys. The weight is written as 250 without a decimal part, and the date has
        // milliseconds but no zone.
        QCOMPARE(row.toJsonText(),
            QByteArray(
                R"({"item_id":"42","weight":250,"weight_unit":"g","expiry_date":"2026-03-05T18:00:00.000",)"
                R"("batch_number":"B7","quantity":3,"pack_quantity":6})"));
        QCOMPARE(row.formattedExpiryDate(), "05/03/2026");
        QCOMPARE(row.expiryText(true), "Mar 2026");
        QCOMPARE(row.toString(), "LabelPrintRow(item: Tea, weight: 250 g, qty: 3)");

        const std::optional<LabelPrintRow> back = LabelPrintRow::fromJson(row.toJson());
        QVERIFY(back);
        // Only the item's id is written, so the product can't be rebuilt from the JSON. The weight
        // switch doesn't come back either, and the row gets a new uid; code that loads rows has to
        // restore the item itself.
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
        // Empty fields are written as null, not left out: isNull would be false for an absent key.
        // The quantity of an empty row is 1.
        QVERIFY(empty.value("item_id").isNull());
        QVERIFY(empty.value("expiry_date").isNull());
        QCOMPARE(empty.value("quantity").toInt(), 1);
    }

    // The pack quantity is read leniently: text counts as none and 6.9 is cut to 6. The other
    // fields here refuse the whole row when their type or date is wrong, while null or an absent
    // key just leaves the default, such as a quantity of 1.
    void rowFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<std::optional<int>>("packQuantity");
        QTest::newRow("pack as text")
            << QByteArray(R"({"pack_quantity":"6"})") << true << 1 << std::optional<int>();
        QTest::newRow("pack as real") << QByteArray(R"({"pack_quantity":6.0,"quantity":2})") << true
                                      << 2 << std::optional<int>(6);
        QTest::newRow("pack truncated")
            << QByteArray(R"({"pack_quantity":6.9})") << true << 1 << std::optional<int>(6);
        QTest::newRow("nulls") << QByteArray(
            R"({"weight":null,"weight_unit":null,"expiry_date":null,"quantity":null})")
                               << true << 1 << std::optional<int>();
        // The quantity of 0 in the refused rows is a filler, as the test compares the figures only
        // when a row was read.
        QTest::newRow("weight as text")
            << QByteArray(R"({"weight":"250"})") << false << 0 << std::optional<int>();
        QTest::newRow("quantity as text")
            << QByteArray(R"({"quantity":"2"})") << false << 0 << std::optional<int>();
        QTest::newRow("malformed expiry")
            << QByteArray(R"({"expiry_date":"next week"})") << false << 0 << std::optional<int>();
        QTest::newRow("batch as number")
            << QByteArray(R"({"batch_number":7})") << false << 0 << std::optional<int>();
        QTest::newRow("flag as text")
            << QByteArray(R"({"is_weight_enabled":"yes"})") << false << 0 << std::optional<int>();
    }
    void rowFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        QFETCH(int, quantity);
        QFETCH(std::optional<int>, packQuantity);
        const std::optional<LabelPrintRow> row
            = LabelPrintRow::fromJson(QJsonDocument::fromJson(json).object());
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
        const LabelPrintRow row { .selectedItem = tea,
            .weight = 250,
            .batchNumber = QStringLiteral("B1"),
            .quantity = 2,
            .packQuantity = 6 };
        // A copy keeps the uid. Expiry date and batch number take no part in equality, so this row
        // still equals the first one and must have the same hash.
        const LabelPrintRow otherBatch
            = row.copyWith({ .expiryDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                .batchNumber = QStringLiteral("B2") });
        QCOMPARE(otherBatch.uid, row.uid);
        QCOMPARE(otherBatch, row);
        QCOMPARE(qHash(otherBatch), qHash(row));
        // A new uid doesn't make rows unequal either. Compare the uid itself to tell two rows with
        // the same content apart.
        LabelPrintRow fresh = row;
        fresh.uid = LabelPrintRow::_newUid();
        QCOMPARE(fresh, row);
        QVERIFY(row.copyWith({ .quantity = 3 }) != row);
        QVERIFY(row.copyWith({ .weight = 251 }) != row);
        QVERIFY(LabelPrintRow {} == LabelPrintRow {});
        QVERIFY(LabelPrintRow {} != LabelPrintRow { .selectedItem = tea });

        // The clear flag wins over a value given in the same call. It is needed because an empty
        // packQuantity in the copy arguments means "keep", as the copy with no arguments shows.
        const LabelPrintRow cleared
            = row.copyWith({ .packQuantity = 9, .clearPackQuantity = true });
        QVERIFY(!cleared.packQuantity);
        const LabelPrintRow same = row.copyWith({});
        QCOMPARE(same.uid, row.uid);
        QCOMPARE(same.batchNumber, row.batchNumber);
        QCOMPARE(same.packQuantity, row.packQuantity);
        QCOMPARE(same.selectedItem->id, "42");
    }

    void uidsInOneMicrosecondDiffer()
    {
        // The clock stands still, so both rows get the same time and only the part after the dash
        // can keep their uids apart.
        ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Clock::setInstance(&clock);
        const LabelPrintRow first;
        const LabelPrintRow second = LabelPrintRow::empty();
        // The local clock is taken out of the shared slot before the first check. A failing check
        // returns early and would otherwise leave the slot pointing at a destroyed object.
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
        QTest::newRow("default") << RollFormat() << 76.0
                                 << QStringLiteral("76 \u00D7 51 mm \u00B7 1 across");
        QTest::newRow("two across")
            << twoAcross() << 78.0 << QStringLiteral("38 \u00D7 25 mm \u00B7 2 across");
        // The gap counts only between columns, so one label across gives 38 mm whatever the gap
        // is.
        QTest::newRow("one across, gap unused")
            << RollFormat { .labelWidthMm = 38, .labelHeightMm = 25, .gapMm = 2 } << 38.0
            << QStringLiteral("38 \u00D7 25 mm \u00B7 1 across");
        // Three labels and two gaps: 3 x 50.5 + 2 x 2 = 155.5 mm. The summary keeps the half but
        // writes 30 without decimals.
        QTest::newRow("halves") << RollFormat {
            .labelWidthMm = 50.5, .labelHeightMm = 30, .columns = 3, .gapMm = 2
        } << 155.5 << QStringLiteral("50.5 \u00D7 30 mm \u00B7 3 across");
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
        // The positional order is width, height, columns, gap, row gap and shift. These values lie
        // on the limits themselves, which count as valid. The gap between columns has no tight
        // upper limit, as the next row with 500 mm shows.
        QTest::newRow("bounds") << RollFormat { 10, 400, 6, 0, 30, -20 } << true;
        QTest::newRow("wide gap") << d.copyWith({ .gapMm = 500 }) << true;
        QTest::newRow("7 across") << d.copyWith({ .columns = 7 }) << false;
        QTest::newRow("narrow") << d.copyWith({ .labelWidthMm = 9.9 }) << false;
        QTest::newRow("tall") << d.copyWith({ .labelHeightMm = 400.1 }) << false;
        QTest::newRow("negative gap") << d.copyWith({ .gapMm = -0.1 }) << false;
        QTest::newRow("row gap") << d.copyWith({ .rowGapMm = 31 }) << false;
        QTest::newRow("shift") << d.copyWith({ .shiftXMm = 20.5 }) << false;
        // Every comparison with NaN is false, so a check that only rejects values below or above a
        // limit would let it through.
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
        // 0.005 mm off still finds the size, 0.02 mm off does not. The small tolerance absorbs
        // rounding without taking in a neighbouring custom size.
        QTest::newRow("within") << 51.005 << 25.0
                                << QStringLiteral("51 \u00D7 25 mm (2\u2033 \u00D7 1\u2033)");
        QTest::newRow("too far") << 51.02 << 25.0 << QString();
        QTest::newRow("4x6") << 102.0 << 152.0
                             << QStringLiteral("102 \u00D7 152 mm (4\u2033 \u00D7 6\u2033)");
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
        QTest::newRow("columns only") << QJsonObject { { "label_roll_columns", 2 } }
                                      << d.copyWith({ .columns = 2 }) << QString();
        QTest::newRow("all stored") << QJsonObject { { "label_roll_width_mm", 50.5 },
            { "label_roll_height_mm", 30 }, { "label_roll_columns", 3 }, { "label_roll_gap_mm", 2 },
            { "label_roll_row_gap_mm", 2.5 }, { "label_roll_shift_x_mm", -1.5 } }
                                    << RollFormat { 50.5, 30, 3, 2, 2.5, -1.5 } << QString();
        // One value out of range discards the whole stored format, including the valid 50 x 30 mm,
        // and the defaults are used. In contrast, a key that is simply absent only falls back for
        // itself, as in the row with columns only.
        QTest::newRow("7 across, the rest valid") << QJsonObject { { "label_roll_width_mm", 50 },
            { "label_roll_height_mm", 30 }, { "label_roll_columns", 7 },
            { "label_roll_gap_mm", 2 } } << d << QString();
        // A value of the wrong type has the same effect: the valid column count of 2 is dropped as
        // well. The warning names the key that couldn't be read.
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
        // Drops the shared instance that an earlier test may have left, so the next access starts
        // anew inside this test's environment.
        Preferences::resetShared();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QVERIFY(Preferences::instance().setValue(it.key(), it.value()));
        Preferences::resetShared(); // read back from the file
        // The expected message has to be announced before the load that prints it. QtTest then
        // fails the test if it doesn't appear with exactly this text.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        // load is a coroutine; waitFor keeps the event loop running until it has finished and
        // hands back its result.
        QCOMPARE(QCoro::waitFor(RollFormatStore::load()), loaded);
        Preferences::resetShared();
    }

    void rollFormatSavesAndLoads()
    {
        TestEnv env;
        Preferences::resetShared();
        // All six values differ from the defaults, so a field that save or load forgets shows up
        // in the final comparison.
        const RollFormat format { 50.5, 30, 3, 2, 2.5, -1.5 };
        QVERIFY(QCoro::waitFor(RollFormatStore::save(format)));
        Preferences::resetShared();
        // Two keys are read directly as well. A name misspelt alike in save and load would survive
        // the round trip, but it would lose the settings already stored.
        QCOMPARE(Preferences::instance().getInt("label_roll_columns"), 3);
        QCOMPARE(Preferences::instance().getDouble("label_roll_shift_x_mm"), -1.5);
        QCOMPARE(QCoro::waitFor(RollFormatStore::load()), format);
        Preferences::resetShared();
    }

    // ---- sending ----

    void testLabelReachesThePrinter()
    {
        PrintingRig rig;
        rig.start();
        LoopbackPrinter device;
        // The device has to be listening before loopbackPrinter describes it and the manager sends
        // to it.
        QVERIFY(device.start());
        const ThermalPrinter printer
            = loopbackPrinter(QStringLiteral("labels"), device, PrinterPurpose::label);
        // Calls the builder without a copy count, unlike jobOf, so the match with the golden file
        // also shows that the default prints one copy.
        const QByteArray job = LabelCommandBuilders::forLanguage(LabelLanguage::tspl, std::nullopt,
            203, RollFormat(), { testLabel() }, LabelMedia::gap, QStringLiteral("simple"));
        const PrintResult result = QCoro::waitFor(rig.manager->printRawBytes(printer, job));
        QVERIFY2(result.success, qPrintable(result.message));
        // A successful send doesn't mean that the other side has read everything. Waiting until
        // one connection is closed makes the capture complete before it is compared.
        QVERIFY(device.waitForClosed(1));
        // The list has one entry, so this checks that the job arrived in one connection and
        // unchanged to the byte.
        QCOMPARE(device.captures(), QList<QByteArray> { golden("test_label.tspl") });
    }
};

// Supplies main and runs the class. The class is declared in a .cpp file, so the code that moc
// generates for it has to be included by hand, after the class definition.
QTEST_MAIN(TestLabelsCore)
#include "tst_labels_core.moc"
