/*
 * Checks how a cart line's weight is shown, priced and saved, and how scale readings reach that
 * edit. The editor converts the stored weight to a smaller display unit, derives a unit price from
 * the line's price, and on update converts the field back and passes it to a save callback. Scale
 * bytes are tested first by feeding them straight to the scale controller, then over a linked pair
 * of serial ports with an editor attached. That last test depends on order: the port preference
 * and port lister are set before the dialog opens.
 */
#include "Preferences.h"
#include "ScaleController.h"
#include "SerialPair.h"
#include "SignedOutTerminal.h"
#include "WeightEditController.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The price belongs to the whole line at the given weight, not to one unit: 250 with 1.25 kg means
// 200 per kg. Passing no weighted price makes the flat price count.
CartItem weighed(double weight, const QString& unit, std::optional<double> weightedPrice, const QString& flat = "0")
{
    CartItem l;
    l.id = QStringLiteral("42");
    l.name = QStringLiteral("Basmati Rice");
    l.flatPrice = flat;
    l.weightedPrice = weightedPrice;
    l.customizations = QJsonObject { { "weight", weight }, { "unit", unit }, { "unitType", "Weight" } };
    return l;
}
}

// The weight edit dialog of a weighed cart line, typed and from the scale.
class TestWeightEdit : public QObject {
    Q_OBJECT

private slots:
    void formatDisplayWeight_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("text");
        // Zeros are dropped only behind the decimal point; those of 100 or 1250 belong to the
        // number.
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("1250") << 1250.0 << "1250";
        QTest::newRow("123.4") << 123.4 << "123.4";
        QTest::newRow("12.5") << 12.5 << "12.5";
        // 999.96 rounds to 1000.0, and the empty decimal is then dropped.
        QTest::newRow("999.96 rounds to one decimal") << 999.96 << "1000";
    }
    void formatDisplayWeight()
    {
        QFETCH(double, weight);
        QFETCH(QString, text);
        QCOMPARE(WeightEditController::formatDisplayWeight(weight), text);
    }

    void opening_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("1.25 kg") << 1.25 << "kg" << "1250" << "grams" << "kilograms";
        QTest::newRow("0.5 kg") << 0.5 << "kg" << "500" << "grams" << "kilograms";
        // 0.1234 × 1000 = 123.4, so the one decimal of the display still keeps a tenth of a gram.
        QTest::newRow("0.1234 kg") << 0.1234 << "kg" << "123.4" << "grams" << "kilograms";
        QTest::newRow("0.0125 kg") << 0.0125 << "kg" << "12.5" << "grams" << "kilograms";
        QTest::newRow("0.75 l") << 0.75 << "l" << "750" << "milliliters" << "liters";
        // Pieces have no smaller unit, so the number is shown and stored unchanged.
        QTest::newRow("2 pieces") << 2.0 << "pc" << "2" << "pieces" << "pieces";
    }
    void opening()
    {
        QFETCH(double, weight);
        QFETCH(QString, unit);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        SignedOutTerminal terminal;
        WeightEditController editor(weighed(weight, unit, 100), {});
        QCOMPARE(editor.fieldText(), field);
        QCOMPARE(editor.displayUnit(), shown);
        QCOMPARE(editor.storageUnit(), stored);
    }

    void pricesAndUpdate()
    {
        SignedOutTerminal terminal;
        QList<double> saved;
        int closings = 0;
        // Holds how many closings had happened at the moment of each save, which turns the order
        // of signal and callback into a value that can be compared.
        QList<int> closingsAtSave;
        WeightEditController editor(weighed(1.25, "kg", 250), [&](double w) {
            saved << w;
            closingsAtSave << closings;
        });
        connect(&editor, &WeightEditController::closed, this, [&closings] { ++closings; });
        QCOMPARE(editor.fieldText(), QStringLiteral("1250"));
        QCOMPARE(editor.displayUnit(), QStringLiteral("grams"));
        QCOMPARE(editor.storageUnit(), QStringLiteral("kilograms"));
        // 250 for 1.25 kg is 200 per kilogram: the price is per storage unit although the field
        // shows grams.
        QCOMPARE(editor.pricePerText(), QStringLiteral("₹200"));
        QCOMPARE(editor.totalText(), QStringLiteral("₹250"));

        for (const QString& bad : { QString(), QStringLiteral("1..5"), QStringLiteral(".") }) {
            editor.setFieldText(bad);
            QVERIFY2(!editor.canUpdate(), qPrintable(bad));
            // Called in spite of canUpdate() being false, to prove that update() itself refuses a
            // text that is no number.
            editor.update();
        }
        QVERIFY(saved.isEmpty());

        // Created after the refused updates, so it counts only the closing of the good one. A
        // closing during the refused ones would still show, as closingsAtSave would then hold more
        // than 1.
        QSignalSpy closed(&editor, &WeightEditController::closed);
        // 1500 g is 1.5 kg, at 200 per kg 300. The callback gets 1.5, the weight in the storage
        // unit.
        editor.setFieldText(QStringLiteral("1500"));
        QCOMPARE(editor.totalText(), QStringLiteral("₹300"));
        editor.update();
        QCOMPARE(saved, QList<double> { 1.5 });
        QCOMPARE(closed.size(), 1);
        // The dialog lets go of its line before the save changes it.
        QCOMPARE(closingsAtSave, QList<int> { 1 });

        // Without a weighted price the flat price is the line's price.
        WeightEditController flat(weighed(0.5, "kg", std::nullopt, "90.00"), {});
        // 90.00 for 0.5 kg gives 180 per kilogram.
        QCOMPARE(flat.pricePerText(), QStringLiteral("₹180"));
    }

    void scaleFramesAreRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("weight");
        // The status fields, sign and leading zeros are passed over, and 1.250 kg is shown in
        // grams.
        QTest::newRow("status frame") << QByteArray("ST,GS,+0001.250kg\r\n") << "1250";
        QTest::newRow("negative: no weight") << QByteArray("-0.500kg\r\n") << "0"; // the shown weight is cleared
        // A frame counts only once its line end has arrived. Until then the starting text 0.000
        // stays, which differs from the 0 of a cleared weight.
        QTest::newRow("no line end yet") << QByteArray("0.340kg") << "0.000";
        // The frame is complete but out of range, so it is ignored and does not clear the weight
        // as a negative one does.
        QTest::newRow("1000 kg or more") << QByteArray("1500kg\n") << "0.000";
        QTest::newRow("two frames: the last") << QByteArray("0.100kg\r\n0.250kg\r\n") << "250";
    }
    void scaleFramesAreRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, weight);
        // A new controller for each row, since several rows expect the untouched starting text.
        ScaleController scale;
        scale.feed(bytes);
        QCOMPARE(scale.weightText(), weight);
    }

    // The dialog connects a scale that was not connected, takes its
    // readings while open and disconnects it again at close; a scale that
    // was connected before stays connected.
    void scaleOnASerialPort()
    {
        SignedOutTerminal terminal;
        SerialPair pty;
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        QVERIFY(pty.start());
        QVERIFY(Preferences::instance().setString(ScaleController::savedPortKey, pty.scaleEnd()));

        ScaleController scale;
        // The lister offers just the test's own port. It captures pty by reference, so pty has to
        // be declared before the scale and outlive it.
        scale.setPortLister([&pty](ScaleController&) -> QCoro::Task<QStringList> { co_return QStringList { pty.scaleEnd() }; });
        WeightEditController editor(weighed(0.5, "kg", 100), {}, &scale);
        // Building the editor does not connect the scale; opened() does.
        QVERIFY(!editor.scaleConnected());
        editor.opened();
        // Connecting and reading finish in the event loop, so these checks have to poll.
        QTRY_VERIFY(scale.isConnected());
        QVERIFY(pty.send("ST,GS,+0000.750kg\r\n"));
        QTRY_COMPARE(editor.fieldText(), QStringLiteral("750"));
        // 100 for 0.5 kg is 200 per kg, and 0.75 kg of that costs 150.
        QCOMPARE(editor.totalText(), QStringLiteral("₹150"));
        // A reading of 0 changes nothing.
        scale.feed("ST,GS,+0000.000kg\r\n");
        QCOMPARE(editor.fieldText(), QStringLiteral("750"));
        editor.close();
        QTRY_VERIFY(!scale.isConnected());
        QCOMPARE(scale.weightText(), QStringLiteral("0"));

        // Here the test connects the scale itself, so the next dialog finds it connected and must
        // leave it so.
        scale.connectDevice();
        QTRY_VERIFY(scale.isConnected());
        {
            // opened() is not called: with a connected scale, readings reach the editor from its
            // construction on.
            WeightEditController again(weighed(0.5, "kg", 100), {}, &scale);
            QVERIFY(pty.send("ST,GS,+0000.600kg\r\n"));
            QTRY_COMPARE(again.fieldText(), QStringLiteral("600"));
            again.close();
        }
        QVERIFY(scale.isConnected());
        // Waits for the disconnect to finish before the scale and the port pair are destroyed.
        QCoro::waitFor(scale.disconnectDeviceTask());
    }
};

// No window is created here, so an application without GUI is enough; it still supplies the event
// loop the serial port needs.
QTEST_GUILESS_MAIN(TestWeightEdit)
#include "tst_weight_edit.moc"
