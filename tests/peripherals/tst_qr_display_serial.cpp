/*
 * Checks the bytes that a serial QR display receives for each kind of screen, first as pure data
 * and then through a real port. The expected bytes are put together here from hex pieces,
 * independently of the code under test, so a change in a command or in its order shows up. The
 * port tests write into one end of a serial pair and read the other, and they are skipped when the
 * pair is not available. Failures to list or open a port must end in a logged warning and not in
 * an error for the caller.
 */
#include "CustomerDisplayContent.h"
#include "EscPosQrDisplay.h"
#include "QrDisplaySerialSink.h"
#include "SerialPair.h"

#include <QtTest>

#include <stdexcept>

// The serial QR display: each state's bytes byte for byte, and whole
// screens written to a pty pair standing in for the device.
namespace {
QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Everything that comes before the stored payload on a QR screen. It starts with the same 1B400C
// that opens the screens with text only.
const QByteArray kQrHead = hexBytes("1B400C"
                                    "1D286B040031413200"
                                    "1D286B0300314306"
                                    "1D286B0300314531");
// Follows the stored payload and comes before the text lines.
const QByteArray kQrPrint = hexBytes("1D286B0300315130");

// The length counts the three bytes 315030 as well as the payload and goes low byte first. A
// payload of 22 bytes gives 25, sent as 19 00; one of 7000 gives 7003, sent as 5B 1B.
QByteArray qrStore(const QByteArray& data)
{
    const int size = int(data.size()) + 3;
    return hexBytes("1D286B") + char(size % 256) + char(size / 256) + hexBytes("315030") + data;
}

CustomerDisplayContent qrMessage(CustomerDisplayMode mode)
{
    CustomerDisplayContent m;
    m.mode = mode;
    return m;
}

// show() finishes asynchronously, so the event loop has to run until the continuation sets the
// flag. The task is kept in a variable while waiting.
void runSinkShow(QrDisplaySerialSink& sink, const CustomerDisplayContent& message)
{
    bool done = false;
    auto task = sink.show(message).then([&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
}
} // namespace

class TestQrDisplaySerial : public QObject {
    Q_OBJECT
private slots:
    // The rows reuse one message, so a field set for one row stays set for the next until
    // qrMessage() builds a new one.
    void screenBytes_data()
    {
        QTest::addColumn<CustomerDisplayContent>("message");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("idle without a name") << qrMessage(CustomerDisplayMode::idle)
                                             << hexBytes("1B400C") + "Welcome\n";
        CustomerDisplayContent m = qrMessage(CustomerDisplayMode::idle);
        m.businessName = QStringLiteral("Corner Café");
        QTest::newRow("idle with a name") << m << hexBytes("1B400C") + "Welcome\nCorner Caf?\n";

        m = qrMessage(CustomerDisplayMode::cart);
        m.amountText = QStringLiteral("₹240.00");
        // The cart has a line, yet the expected bytes hold only the total: this display does not
        // list items.
        m.lines = { { "Tea", "1", "₹20.00", {}, {} } };
        QTest::newRow("cart with the rupee sign") << m << hexBytes("1B400C") + "Total\n?240.00\n";

        m = qrMessage(CustomerDisplayMode::payment);
        m.amountText = QStringLiteral("Rs 99.00");
        m.qrData = QStringLiteral("upi://pay?pa=shop@bank");
        QTest::newRow("payment with qrData")
            << m << kQrHead + qrStore("upi://pay?pa=shop@bank") + kQrPrint + "Rs 99.00\nScan to pay\n";

        m.amountText.clear();
        // The payload is sent as UTF-8 and its length is counted in bytes, here 3 + 3 + 2 = 8 for
        // five characters. Only the text lines are reduced to ASCII.
        m.qrData = QStringLiteral("pay→ü");
        QTest::newRow("payment, UTF-8 payload, no amount")
            << m << kQrHead + qrStore(QStringLiteral("pay→ü").toUtf8()) + kQrPrint + "Scan to pay\n";

        m = qrMessage(CustomerDisplayMode::payment);
        m.amountText = QStringLiteral("$5.00");
        // An image address cannot be turned into a code on this device, so the text sends the
        // customer to the other screen.
        m.qrImageUrl = QStringLiteral("https://example.test/qr.png");
        QTest::newRow("payment with an image only")
            << m << hexBytes("1B400C") + "$5.00\nScan the QR\non the screen\n";

        // The optional now holds a value, but an empty one, and that must be treated like no QR
        // data.
        m.qrData = QString();
        QTest::newRow("payment with empty qrData")
            << m << hexBytes("1B400C") + "$5.00\nScan the QR\non the screen\n";

        // One byte above the limit falls back to the text; the next row, at exactly 7000, must
        // still draw the code.
        m.qrData = QString(7001, QLatin1Char('x'));
        QTest::newRow("payment of 7001 bytes")
            << m << hexBytes("1B400C") + "$5.00\nScan the QR\non the screen\n";

        m.qrData = QString(7000, QLatin1Char('x'));
        // The length bytes 5B1B are written out here instead of coming from qrStore(), so the
        // helper's arithmetic is checked as well.
        QTest::newRow("payment of 7000 bytes")
            << m << kQrHead + hexBytes("1D286B5B1B315030") + QByteArray(7000, 'x') + kQrPrint
                + "$5.00\nScan to pay\n";

        m = qrMessage(CustomerDisplayMode::paid);
        // The caption is set to show that it is ignored: the paid screen has a fixed text.
        m.caption = QStringLiteral("Scan to pay");
        QTest::newRow("paid") << m << hexBytes("1B400C") + "Payment received\nThank you\n";

        m = qrMessage(CustomerDisplayMode::thanks);
        QTest::newRow("thanks without number") << m << hexBytes("1B400C") + "Thank you\n";
        m.orderNumber = QStringLiteral("42");
        QTest::newRow("thanks with number") << m << hexBytes("1B400C") + "Thank you\nOrder 42\n";
    }
    void screenBytes()
    {
        QFETCH(CustomerDisplayContent, message);
        QFETCH(QByteArray, bytes);
        // Compared as hex so that a mismatch in control bytes can be read in the test output.
        QCOMPARE(QrDisplaySerialSink::bytesFor(message).toHex(' '), bytes.toHex(' '));
    }

    // Called directly, qr() throws for a payload outside 1 to 7000 bytes, while bytesFor() turns
    // such a payment into a text screen. The size is measured after encoding: 3501 characters of
    // two bytes give 7002.
    void qrRefusesPayloadsOutOfRange_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << "QR payload must be 1..7000 bytes, got 0";
        QTest::newRow("7001 bytes") << QString(7001, QLatin1Char('a'))
                                    << "QR payload must be 1..7000 bytes, got 7001";
        // 3500 characters of two bytes each.
        QTest::newRow("counted in UTF-8") << QString(3501, QChar(0x00E9))
                                          << "QR payload must be 1..7000 bytes, got 7002";
    }
    void qrRefusesPayloadsOutOfRange()
    {
        QFETCH(QString, payload);
        QFETCH(QString, error);
        try {
            EscPosQrDisplay::qr(payload, {});
            QFAIL("no error");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void textReducesEveryUnitToAscii()
    {
        // "€" is one unit, "😀" two (outside the basic plane), the tab a control.
        QCOMPARE(EscPosQrDisplay::text({ QStringLiteral("A€b😀\tz~") }),
            hexBytes("1B400C") + "A?b???z~\n");
        // Without lines just the opening bytes remain, with no newline after them.
        QCOMPARE(EscPosQrDisplay::text({}), hexBytes("1B400C"));
    }

    void showWritesOneScreenToThePort()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        SerialPair pair;
        QVERIFY(pair.start());
        CustomerDisplayContent payment = qrMessage(CustomerDisplayMode::payment);
        payment.amountText = QStringLiteral("₹1.00");
        // The largest payload allowed, so that the test covers a long write arriving complete and
        // in order.
        payment.qrData = QString(7000, QLatin1Char('q'));
        const QByteArray expected = QrDisplaySerialSink::bytesFor(payment);
        QrDisplaySerialSink sink(pair.scaleEnd(), 9600);
        runSinkShow(sink, payment);
        // The bytes may arrive in pieces, so the test waits for the full length before comparing
        // the content.
        QTRY_COMPARE_WITH_TIMEOUT(pair.received().size(), expected.size(), 30000);
        QCOMPARE(pair.received(), expected);

        // Each message opens the port again: the port was closed after the
        // last one, or the exclusive open would fail.
        pair.clearReceived();
        QrDisplaySerialSink next(pair.scaleEnd(), 19200);
        runSinkShow(next, qrMessage(CustomerDisplayMode::thanks));
        QTRY_COMPARE_WITH_TIMEOUT(pair.received(), hexBytes("1B400C") + "Thank you\n", 30000);
    }

    void noPortWritesNothing()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        SerialPair pair;
        QVERIFY(pair.start());
        // An empty port name means that no display is set up; show() must still finish, or
        // runSinkShow() would time out.
        QrDisplaySerialSink empty(QString(), 9600);
        runSinkShow(empty, qrMessage(CustomerDisplayMode::idle));
        // A message to the real port afterwards arrives alone.
        QrDisplaySerialSink real(pair.scaleEnd(), 9600);
        runSinkShow(real, qrMessage(CustomerDisplayMode::paid));
        QTRY_COMPARE_WITH_TIMEOUT(pair.received(), hexBytes("1B400C") + "Payment received\nThank you\n", 30000);
    }

    // A listing that fails gives no ports and says why on the console.
    void portListing()
    {
        QCOMPARE(QrDisplaySerialSink::availablePorts([] { return QStringList { "ttyUSB0", "ttyS1" }; }),
            QStringList({ "ttyUSB0", "ttyS1" }));
        // The expected warning has to be announced before the call. The test also fails if it
        // never appears, so the log line is checked too.
        QTest::ignoreMessage(QtWarningMsg, "QR display: could not list serial ports: no device folder");
        const QStringList none = QrDisplaySerialSink::availablePorts(
            []() -> QStringList { throw std::runtime_error("no device folder"); });
        QVERIFY(none.isEmpty());
    }

    // A port that cannot be opened does not stop the task from finishing: the caller learns
    // nothing and the reason goes to the log.
    void missingPortIsLoggedAndNothingElse()
    {
        const QString port = QDir::tempPath() + QStringLiteral("/no-such-qr-display-port");
        // The path is escaped because it may contain characters with a meaning in a regular
        // expression, and the closing .+ demands that some reason follows.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^QR display: write to %1 failed: .+")
                                   .arg(QRegularExpression::escape(port))));
        QrDisplaySerialSink sink(port, 9600);
        runSinkShow(sink, qrMessage(CustomerDisplayMode::idle));
    }
};

QTEST_MAIN(TestQrDisplaySerial)
#include "tst_qr_display_serial.moc"
