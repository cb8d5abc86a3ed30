/*
 * Checks what a customer-facing display draws by loading its QML view in a harness window and
 * looking at the result. A test fills a CustomerDisplayScreenState, hands its address to the view
 * as the screenState property, lets the window settle, then reads texts, item properties or a
 * grabbed picture. Sending another message through the same state drives a window that is already
 * open, which is how changes between two contents are tested. The state, or the app that holds it,
 * is declared before the harness, so the view is destroyed first and never outlives what it points
 * to. Pictures are saved along the way for people to look at and are not compared with anything.
 */
#include "AndroidSecondScreenApp.h"
#include "CustomerDisplayContent.h"
#include "CustomerDisplayScreenState.h"
#include "FakeBackOffice.h"
#include "HostilePictures.h"
#include "PortReservation.h"
#include "QmlScreenHarness.h"
#include "ShownPictures.h"
#include "QrReading.h"
#include "VisualItems.h"

#include <QBuffer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickWindow>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <qrencode.h>

// The customer's screens drawn offscreen: each mode's texts, the phone
// prompt's states and keypad, the payment QR code read back from the
// picture, and the secondary-display variant over the same screen.
namespace {
// Texts are compared whole, so the two spaces after the symbol count. Rows that expect the button
// to be hidden also rely on this wording: if the screen's label changed and this did not, they
// would pass without checking anything.
const QString kPhoneButtonText = QStringLiteral("📞  Enter mobile number (optional)");
const QUrl kDisplayView(QStringLiteral("qrc:/Brelvo/Peripherals/qml/CustomerDisplayView.qml"));

// The folder is made on first use, and mkpath also succeeds when it is already there, so each save
// can call this without any setup. Without the environment variable the pictures land under the
// system's temporary folder.
QString displayPngDir()
{
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + "/screens/peripherals";
    QDir().mkpath(dir);
    return dir;
}

// A failing QVERIFY returns only from the function it stands in. A picture that cannot be saved
// marks the test as failed, but the calling test goes on with its next line.
void saveDisplayPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(harness.grab().save(displayPngDir() + "/customer-display-" + name + ".png"));
}

// Every text the customer can see now.
void visibleTexts(QQuickItem* item, QStringList& texts)
{
    // Stopping here leaves out the whole branch. A child of a see-through parent still reports its
    // own opacity as 1, so testing items one by one without cutting the branch would list texts
    // nobody can see. Being covered by another item is not looked at: such a text still counts.
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return;
    const QVariant text = item->property("text");
    // Having a font as well as a text is taken as the sign that an item draws its text. An item
    // that merely carries a text property is passed over, but its children are still searched.
    if (text.isValid() && !text.toString().isEmpty() && item->metaObject()->indexOfProperty("font") >= 0)
        texts << text.toString();
    for (QQuickItem* child : item->childItems())
        visibleTexts(child, texts);
}

// Starts at the window's content item rather than at the loaded view, so that popups placed over
// the view, such as the keypad, are searched too. The list follows the item tree and may hold the
// same text more than once.
QStringList screenTexts(QmlScreenHarness& harness)
{
    QStringList texts;
    visibleTexts(harness.window()->contentItem(), texts);
    return texts;
}

void clickItem(QmlScreenHarness& harness, QQuickItem* item)
{
    // Ends only this helper when the item was not found. The caller runs on without a click having
    // happened, so its later checks may fail as well; the first reported failure is the one to
    // read.
    QVERIFY(item);
    // The click goes to the window, not to the item, so it takes the same route as a real touch: a
    // disabled button ignores it, and an item lying on top would receive it instead. The item's
    // centre therefore has to be turned into window coordinates.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

CustomerDisplayContent screenCart()
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::cart;
    // The first line carries both extras and a note, while the other two leave them empty, so one
    // cart covers a full row and plain rows. The quantity 0.25 stands for goods that are not sold
    // in whole pieces.
    m.lines = { { "Masala Dosa", "2", "₹240.00", "Extra chutney, Ghee roast", "No onion" },
        { "Filter Coffee", "1", "₹45.00", {}, {} }, { "Basmati Rice", "0.25", "₹30.00", {}, {} } };
    // The third value marks the row as a discount or not; here it is true just for the offer with
    // the negative amount.
    m.rows = { { "Subtotal", "₹315.00", false }, { "Weekend offer", "-₹20.00", true },
        { "CGST (2.5%)", "₹7.38", false }, { "SGST (2.5%)", "₹7.38", false } };
    m.savingsText = QStringLiteral("₹20.00");
    m.amountText = QStringLiteral("₹309.76");
    m.customerName = QStringLiteral("Guest");
    m.orderTypeText = QStringLiteral("Takeaway");
    m.orderNote = QStringLiteral("Pack the chutney separately");
    // This is a wish, not enough by itself: the prompt also needs a phone callback on the state,
    // as the row without a callback checks.
    m.askPhone = true;
    return m;
}

CustomerDisplayContent screenPayment()
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::payment;
    m.amountText = QStringLiteral("₹309.76");
    // The amount inside the code repeats amountText, and the order number returns as tn. The
    // read-back test compares the whole string, with its percent escapes, so nothing may be
    // normalised on the way to the picture.
    m.qrData = QStringLiteral("upi://pay?pa=brelvo.cafe@okbank&pn=Brelvo%20Cafe&am=309.76&cu=INR&tn=A-17");
    m.hint = QStringLiteral("Open any UPI app, scan this QR and pay.");
    m.orderNumber = QStringLiteral("A-17");
    return m;
}

// Builds a QR code as a PNG inside a data address, independently of the screen's own drawing. The
// tests use it as a picture that arrives ready made, and also cut the PNG bytes back out of it to
// serve them over HTTP.
QString qrPngDataUri(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest size that fits, and the last argument keeps
    // upper and lower case apart, which matters because the decoded text is compared exactly. The
    // returned code belongs to the caller and is released below once its modules are painted.
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    const int scale = 8;
    // The 8 added modules are a white margin of 4 on each side, which readers need to find the
    // code. A code 29 modules wide becomes (29 + 8) * 8 = 296 pixels square.
    QImage image((code->width + 8) * scale, (code->width + 8) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, qRgb(0, 0, 0));
    QRcode_free(code);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Records every address the screen's engine asks the network for.
class RecordingNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    class Manager : public QNetworkAccessManager {
    public:
        Manager(QStringList* asked, QObject* parent)
            : QNetworkAccessManager(parent)
            , m_asked(asked)
        {
        }

    protected:
        // Notes the address and then passes the request on unchanged, so recording does not alter
        // what the screen loads.
        QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
        {
            *m_asked << request.url().toString();
            return QNetworkAccessManager::createRequest(op, request, data);
        }

    private:
        // Points at the list inside the factory, so the factory has to outlive the managers it
        // made. The test declares it before the harness for that reason.
        QStringList* m_asked;
    };
    // The managers made here share one list, so a test can ask a single place whether anything was
    // requested, whichever manager carried it.
    QNetworkAccessManager* create(QObject* parent) override { return new Manager(&asked, parent); }
    QStringList asked;
};
} // namespace

// Qt Test pairs a function with the one of the same name ending in _data, runs the latter first
// and then calls the test once per row. Renaming one without the other would leave the test
// without its rows.
class TestCustomerDisplayScreen : public QObject {
    Q_OBJECT
private slots:
    // The message m is changed step by step and copied into each row as it is added, so a row
    // holds what was set up to that point. Moving a row, or inserting an assignment between two
    // rows, changes the rows after it.
    void modesShowTheirTexts_data()
    {
        QTest::addColumn<CustomerDisplayContent>("message");
        QTest::addColumn<bool>("phoneCallback");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("png");

        // Hidden texts are as much a part of a row as shown ones: here they prove that nothing of
        // a cart is drawn while the screen is idle.
        QTest::newRow("idle") << CustomerDisplayContent::idleMessage() << true << QStringList { "Welcome" }
                              << QStringList { "Your order", "Total" } << "idle";
        CustomerDisplayContent m = CustomerDisplayContent::idleMessage();
        m.businessName = QStringLiteral("Brelvo Café, MG Road");
        QTest::newRow("idle with a name") << m << true << QStringList { "Welcome", "Brelvo Café, MG Road" }
                                          << QStringList {} << "idle-name";

        m = screenCart();
        QTest::newRow("cart, walk-in")
            << m << true
            << QStringList { "Your order", "Takeaway", "Guest", "2 ×", "Masala Dosa", "Extra chutney, Ghee roast",
                   "Note: No onion", "₹240.00", "0.25 ×", "Note: Pack the chutney separately", "Subtotal",
                   "Weekend offer", "-₹20.00", "CGST (2.5%)", "You save", "₹20.00", "Total", "₹309.76",
                   kPhoneButtonText }
            << QStringList { "Looking you up…" } << "cart";
        // The same message as the row before; the missing callback alone has to hide the button,
        // since a number typed in would have nowhere to go.
        QTest::newRow("cart, no callback: no prompt")
            << m << false << QStringList { "Your order" }
            << QStringList { kPhoneButtonText } << "cart-no-callback";
        m.phoneStatus = QStringLiteral("searching");
        QTest::newRow("cart, looking up") << m << true << QStringList { "Looking you up…" }
                                          << QStringList { kPhoneButtonText }
                                          << "cart-searching";
        // After a failed lookup the button must come back so that the customer can try again, with
        // the message beside it.
        m.phoneStatus = QStringLiteral("error");
        m.phoneMessage = QStringLiteral("Sorry, we could not save your number.");
        QTest::newRow("cart, lookup failed")
            << m << true
            << QStringList { kPhoneButtonText, "Sorry, we could not save your number." }
            << QStringList { "Looking you up…" } << "cart-error";
        // The status stays at error from the row before and only the text goes, so the screen has
        // to offer the button even when no reason came with the failure.
        m.phoneMessage.clear();
        QTest::newRow("cart, error without message")
            << m << true << QStringList { kPhoneButtonText }
            << QStringList { "Sorry, we could not save your number." } << "cart-error-empty";

        // Starting again from a fresh cart drops the phone status and message that the rows above
        // left in m.
        m = screenCart();
        m.askPhone = false;
        m.customerName = QStringLiteral("Asha Raghunathan");
        m.pointsText = QStringLiteral("1250 points");
        m.savingsText.clear();
        QTest::newRow("cart, customer with points")
            << m << true << QStringList { "Asha Raghunathan", "1250 points", "Total" }
            << QStringList { "You save", kPhoneButtonText } << "cart-customer";
        // The busy notice lies over the cart instead of replacing it, so the order's texts are
        // still expected, but the phone button has to go while the order is being placed.
        QTest::newRow("cart, busy") << screenCart().withBusy(QStringLiteral("Placing order…")) << true
                                    << QStringList { "Placing order…", "Your order", "Total" }
                                    << QStringList { kPhoneButtonText } << "cart-busy";

        m = screenPayment();
        QTest::newRow("payment, empty caption")
            << m << true << QStringList { "₹309.76", "Scan to pay", "Open any UPI app, scan this QR and pay.", "Order A-17" }
            << QStringList { "Payment received" } << "payment";
        // The gateway arrives as a lower-case key and the screen is expected to show the name in
        // its proper spelling. The caption sent with the message replaces the default one.
        m.gateway = QStringLiteral("phonepe");
        m.caption = QStringLiteral("Scan with any UPI app");
        QTest::newRow("payment, gateway without a logo")
            << m << true
            << QStringList { "Scan with any UPI app", "Payments securely processed by PhonePe" }
            << QStringList { "Scan to pay" } << "payment-gateway";
        m = CustomerDisplayContent();
        m.mode = CustomerDisplayMode::payment;
        // Whole texts are compared, so the hidden entry with its trailing space catches a label
        // drawn with an empty number behind it. It would not match a label that has a number.
        QTest::newRow("payment with no code") << m << true << QStringList { "Scan to pay" }
                                              << QStringList { "Order " } << "payment-empty";

        m = CustomerDisplayContent();
        m.mode = CustomerDisplayMode::paid;
        // A caption left over from the payment step must not appear once the money is in, so the
        // paid mode has to ignore the one in the message.
        m.caption = QStringLiteral("Scan to pay");
        m.amountText = QStringLiteral("₹309.76");
        QTest::newRow("paid under a payment caption")
            << m << true << QStringList { "Payment received", "₹309.76", "Thank you" }
            << QStringList { "Scan to pay" } << "paid";

        m = CustomerDisplayContent();
        m.mode = CustomerDisplayMode::thanks;
        m.orderNumber = QStringLiteral("42");
        m.amountText = QStringLiteral("₹309.76");
        QTest::newRow("thanks") << m << true
                                << QStringList { "Thank you for your order!", "Order No. 42", "₹309.76" }
                                << QStringList { "Welcome" } << "thanks";
        m.orderNumber.clear();
        QTest::newRow("thanks without number") << m << true << QStringList { "Thank you for your order!" }
                                               << QStringList { "Order No. " } << "thanks-no-number";
    }
    void modesShowTheirTexts()
    {
        QFETCH(CustomerDisplayContent, message);
        QFETCH(bool, phoneCallback);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QString, png);
        CustomerDisplayScreenState state;
        state.setMessage(message);
        // What the callback does is of no interest here: its mere presence is what allows the
        // prompt to show.
        if (phoneCallback)
            state.setPhoneCallback([](const QString&) { });
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        const QStringList texts = screenTexts(harness);
        // The failure message lists all the texts found, which usually shows at once whether a
        // wording changed or a whole part of the screen is missing.
        for (const QString& text : shown)
            QVERIFY2(texts.contains(text), qPrintable(text + " not in: " + texts.join(" | ")));
        for (const QString& text : hidden)
            QVERIFY2(!texts.contains(text), qPrintable(text + " shown"));
        // Checked in both directions for all rows, so a busy notice that stays up without a text
        // fails too.
        QCOMPARE(harness.findInWindow("customerDisplayBusy")->isVisible(), !message.busyText.isEmpty());
        saveDisplayPng(harness, png);
    }

    void missingImagesLeaveNoGap()
    {
        CustomerDisplayScreenState state;
        CustomerDisplayContent m = CustomerDisplayContent::idleMessage();
        m.logoUrl = QUrl::fromLocalFile(QDir::tempPath() + "/no-such-logo.png").toString();
        state.setMessage(m);
        QmlScreenHarness harness;
        // Has to be announced before loading, because the view starts to fetch the logo as soon as
        // it is created.
        harness.expectWarning("no-such-logo.png");
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }));
        harness.settle();
        QVERIFY(!harness.findInWindow("customerDisplayLogo")->isVisible());
        QVERIFY(screenTexts(harness).contains("Welcome"));

        // The same window goes from idle to payment, so this also covers a change of mode on a
        // living screen. With no logo to show, the lock and the written name have to stand in for
        // it.
        m = screenPayment();
        m.gateway = QStringLiteral("Paytm");
        state.setMessage(m);
        harness.settle();
        QVERIFY(!harness.findInWindow("customerDisplayGatewayLogo")->isVisible());
        QVERIFY(harness.findInWindow("customerDisplayGatewayLock")->isVisible());
        QCOMPARE(harness.findInWindow("customerDisplayGatewayText")->property("text").toString(),
            QStringLiteral("Payments securely processed by Paytm"));
    }

    // A 12 MP gateway logo (set on the screen: the logos come with the
    // installation) is decoded at the size of its box.
    void gatewayLogoDecodesAtShownSize()
    {
        CustomerDisplayScreenState state;
        CustomerDisplayContent m = screenPayment();
        m.gateway = QStringLiteral("Paytm");
        state.setMessage(m);
        QmlScreenHarness harness;
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }));
        harness.settle();
        QQuickItem* logo = harness.findInWindow("customerDisplayGatewayLogo");
        QVERIFY(logo);
        // Sets the picture directly on the item, past the message. The helper returns an empty
        // string when the decoded size is right and otherwise the reason, which becomes the
        // failure text.
        logo->setProperty("address", ShownPictures::oversized());
        const QString why = ShownPictures::decodedAtShownSize(logo);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The store's logo on the idle screen, a 12 MP picture, is decoded at
    // the size it is shown.
    void idleLogoDecodesAtShownSize()
    {
        CustomerDisplayScreenState state;
        CustomerDisplayContent m = CustomerDisplayContent::idleMessage();
        m.logoUrl = ShownPictures::oversized();
        state.setMessage(m);
        QmlScreenHarness harness;
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }));
        const QString why = ShownPictures::decodedAtShownSize(harness.findInWindow("customerDisplayLogo"));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The numbers fit 55% of the window's height without a gateway and 48% with one: 800 * 0.55 =
    // 440, 800 * 0.48 = 384, 1080 * 0.48 = 518.4. At the ends the limits take over: 240 * 0.55 =
    // 132 is raised to 160, and 2000 * 0.55 = 1100 is cut to 900.
    void qrSquareFollowsTheHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<double>("side");
        QTest::newRow("800 high") << 800 << "" << 440.0;
        QTest::newRow("800 high with a gateway") << 800 << "razorpay" << 384.0;
        QTest::newRow("1080 high with a gateway") << 1080 << "razorpay" << 518.4;
        QTest::newRow("small: at least 160") << 240 << "" << 160.0;
        QTest::newRow("tall: at most 900") << 2000 << "" << 900.0;
    }
    void qrSquareFollowsTheHeight()
    {
        QFETCH(int, height);
        QFETCH(QString, gateway);
        QFETCH(double, side);
        CustomerDisplayScreenState state;
        CustomerDisplayContent m = screenPayment();
        m.gateway = gateway;
        state.setMessage(m);
        QmlScreenHarness harness;
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, height }));
        harness.settle();
        QQuickItem* square = harness.findInWindow("customerDisplayQrSquare");
        // Comparing doubles with QCOMPARE allows for tiny rounding differences, which a side such
        // as 518.4 needs. Both sides are checked because a code that is not square may be
        // unreadable.
        QCOMPARE(square->width(), side);
        QCOMPARE(square->height(), side);
    }

    void qrCodeReadsBackAsQrData_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void qrCodeReadsBackAsQrData()
    {
        QFETCH(QSize, size);
        // Without the reader library the test is reported as skipped, not as passed, so a machine
        // that lacks it does not look as if the code had been read.
        if (!canReadQr())
            QSKIP("zbar is not installed (scripts/install-deps)");
        CustomerDisplayScreenState state;
        state.setMessage(screenPayment());
        QmlScreenHarness harness;
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, size));
        harness.settle();
        QQuickItem* square = harness.findInWindow("customerDisplayQrSquare");
        const QRectF area = square->mapRectToScene(QRectF(0, 0, square->width(), square->height()));
        const QImage shot = harness.grab();
        // The item's rectangle in the window is used directly as pixels of the picture, which
        // holds while one scene unit is one pixel. Rounding outwards keeps the outermost modules
        // when the square does not start on a whole pixel.
        QCOMPARE(readQr(shot.copy(area.toAlignedRect())), screenPayment().qrData.value());
    }

    void dataImageIsNeverFetched()
    {
        CustomerDisplayScreenState state;
        const QString code = QStringLiteral("https://pay.example.test/l/A17");
        CustomerDisplayContent m = screenPayment();
        // With the text removed, the message has just the picture to show, so the screen cannot
        // fall back on drawing the code itself.
        m.qrData.reset();
        m.qrImageUrl = qrPngDataUri(code);
        state.setMessage(m);
        RecordingNetworkFactory network;
        QmlScreenHarness harness;
        // Has to happen before the view is loaded; a request made earlier would go through a
        // manager that records nothing, and the empty list below would prove little.
        harness.engine().setNetworkAccessManagerFactory(&network);
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }));
        QQuickItem* inlined = harness.findInWindow("customerDisplayQrInline");
        // Read straight after loading, with no waiting, so the inline picture has to be decoded by
        // the time the view is ready. Three items can show a code, and the following checks make
        // sure that this one alone is visible.
        QVERIFY(inlined->property("decoded").toBool());
        QVERIFY(inlined->isVisible());
        QVERIFY(!harness.findInWindow("customerDisplayQrCode")->isVisible());
        QQuickItem* image = harness.findInWindow("customerDisplayQrImage");
        QVERIFY(!image->isVisible());
        harness.settle();
        if (canReadQr()) {
            const QRectF area = inlined->mapRectToScene(QRectF(0, 0, inlined->width(), inlined->height()));
            QCOMPARE(readQr(harness.grab().copy(area.toAlignedRect())), code);
        }
        saveDisplayPng(harness, "payment-image");
        QVERIFY2(network.asked.isEmpty(), qPrintable(network.asked.join(", ")));

        // An address does go through the network, by the picture provider.
        FakeBackOffice server;
        QVERIFY(server.listen());
        FakeResponse picture;
        // The part after the comma is the Base64 text, so the server delivers the very PNG that
        // was shown inline. The same code must therefore read back from both routes.
        picture.body = QByteArray::fromBase64(qrPngDataUri(code).section(QLatin1Char(','), 1).toLatin1());
        picture.contentType = "image/png";
        server.on("GET", "/qr.png", picture);
        // A path that starts with a slash replaces the whole path of the base address and keeps
        // its host and port.
        m.qrImageUrl = QUrl(server.apiBase()).resolved(QUrl(QStringLiteral("/qr.png"))).toString();
        state.setMessage(m);
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, 30000);
        // Exactly one request: a picture fetched again on each redraw or binding update would show
        // up here.
        QCOMPARE(server.requestsTo("/qr.png").size(), 1);
        QVERIFY(image->isVisible() && !inlined->isVisible());
        harness.settle();
        if (canReadQr()) {
            const QRectF area = image->mapRectToScene(QRectF(0, 0, image->width(), image->height()));
            QCOMPARE(readQr(harness.grab().copy(area.toAlignedRect())), code);
        }
    }

    // The logo and a QR address are pictures from outside: one whose
    // lengths ask for gigabytes shows nothing and reserves nothing.
    void hostilePicturesAreNotDecoded_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::newRow("the logo") << true;
        QTest::newRow("a QR address") << false;
    }
    void hostilePicturesAreNotDecoded()
    {
        QFETCH(bool, logo);
        FakeBackOffice server;
        QVERIFY(server.listen());
        FakeResponse picture;
        picture.body = HostilePictures::pngDeclaring(1'852'798'053);
        picture.contentType = "image/png";
        server.on("GET", "/picture.png", picture);
        const QString address = QUrl(server.apiBase()).resolved(QUrl(QStringLiteral("/picture.png"))).toString();
        CustomerDisplayScreenState state;
        CustomerDisplayContent m = logo ? CustomerDisplayContent::idleMessage() : screenPayment();
        if (logo) {
            m.logoUrl = address;
        } else {
            m.qrData.reset();
            m.qrImageUrl = address;
        }
        state.setMessage(m);
        QmlScreenHarness harness;
        harness.expectWarning("picture.png");
        QQuickItem* image = nullptr;
        // Loading happens inside the measured function because the fetch and the attempt to decode
        // start there; measuring later would miss the peak. The checks inside return from the
        // lambda alone, which is why the image pointer is tested again afterwards.
        const qint64 growth = addressSpacePeakGrowth([&] {
            QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }));
            image = harness.findInWindow(logo ? "customerDisplayLogo" : "customerDisplayQrImage");
            QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 3 /* Image.Error */, 30000);
        });
        QVERIFY(image);
        // Proves that the picture really was delivered. Without this, a screen that never asked
        // for it would also pass the memory check below.
        QCOMPARE(server.requestsTo("/picture.png").size(), 1);
        QVERIFY2(growth < hostileReservationLimit, qPrintable(QStringLiteral("reserved %1 bytes").arg(growth)));
    }

    void keypad_data()
    {
        // Digits are keys of the keyboard; k5 the "5" button, < the
        // Backspace key, x the backspace button, c the clear button, E Enter,
        // D the "Done" button, S "Skip".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("doneEnabled");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QStringList>("phones");
        // The columns after the steps give the number on display, whether Done can be pressed,
        // whether the keypad is still open, and the numbers handed to the callback. Where the
        // keypad is expected to be closed, the first two of these are not compared.
        QTest::newRow("nothing typed") << QStringList {} << "—" << false << true << QStringList {};
        // Together with the next row this pins the lower limit: six digits are refused and leave
        // the keypad open, seven are accepted and close it.
        QTest::newRow("six digits, Enter does nothing")
            << QStringList { "5", "5", "5", "0", "1", "0", "E" } << "555010" << false << true << QStringList {};
        QTest::newRow("seven digits, Enter")
            << QStringList { "5", "5", "5", "0", "1", "0", "1", "E" } << "—" << false << false
            << QStringList { "5550101" };
        QTest::newRow("ten digits by the buttons, Done")
            << QStringList { "k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0", "D" } << "—" << false
            << false << QStringList { "9876543210" };
        // Gives 0 to 9 and then 0 to 5. At most 15 digits are kept, so the last 5 is dropped and
        // the display ends in 4.
        QStringList sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen << QString::number(i % 10);
        QTest::newRow("a 16th digit is ignored") << sixteen << "012345678901234" << true << true << QStringList {};
        // Backspace takes away the 4 in the 15th place, not the digit that was refused, and the 9
        // then fits in: 012345678901234 becomes 012345678901239.
        QTest::newRow("backspace then one more")
            << (sixteen + QStringList { "<", "k9" }) << "012345678901239" << true << true << QStringList {};
        QTest::newRow("backspace button") << QStringList { "1", "2", "3", "x", "x" } << "1" << false << true
                                          << QStringList {};
        QTest::newRow("backspace when empty") << QStringList { "<", "x" } << "—" << false << true << QStringList {};
        // Clearing after a valid number has to turn Done off again; the click on it must neither
        // close the keypad nor send an empty number.
        QTest::newRow("cleared: Done is off")
            << QStringList { "5", "5", "5", "0", "1", "0", "1", "c", "D" } << "—" << false << true
            << QStringList {};
        QTest::newRow("skip calls nothing")
            << QStringList { "5", "5", "5", "0", "1", "0", "1", "S" } << "—" << false << false << QStringList {};
        QTest::newRow("letters ignored") << QStringList { "a", "5", "+" } << "5" << false << true << QStringList {};
    }
    void keypad()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(bool, doneEnabled);
        QFETCH(bool, open);
        QFETCH(QStringList, phones);
        CustomerDisplayScreenState state;
        state.setMessage(screenCart());
        QStringList received;
        state.setPhoneCallback([&received](const QString& digits) { received << digits; });
        QmlScreenHarness harness;
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }));
        harness.settle();
        clickItem(harness, harness.findInWindow("customerDisplayPhoneButton"));
        QQuickItem* number = nullptr;
        // The lookup is part of the condition, so it is repeated at each try until the popup has
        // created the item, and number then holds the item found last.
        QTRY_VERIFY_WITH_TIMEOUT((number = harness.findInWindow("phoneKeypadNumber")) && number->isVisible(), 30000);
        harness.settle(); // the popup's opening transition
        if (QTest::currentDataTag() == QLatin1String("nothing typed")) {
            QVERIFY(screenTexts(harness).contains("Your mobile number"));
            QVERIFY(screenTexts(harness).contains("Optional: collect and use reward points"));
            saveDisplayPng(harness, "keypad-empty");
        }
        for (const QString& step : steps) {
            // Key names are matched first and anything left over is typed as its first character.
            // A new letter given a meaning here can no longer be used to test typed letters.
            if (step.startsWith('k'))
                clickItem(harness, harness.findInWindow("phoneKey" + step.mid(1)));
            else if (step == "<")
                QTest::keyClick(harness.window(), Qt::Key_Backspace);
            else if (step == "x")
                clickItem(harness, harness.findInWindow("phoneKeyBackspace"));
            else if (step == "c")
                clickItem(harness, harness.findInWindow("phoneKeyClear"));
            else if (step == "E")
                QTest::keyClick(harness.window(), Qt::Key_Return);
            else if (step == "D")
                clickItem(harness, harness.findInWindow("phoneKeypadDone"));
            else if (step == "S")
                clickItem(harness, harness.findInWindow("phoneKeypadSkip"));
            else
                QTest::keyClick(harness.window(), step.at(0).toLatin1());
            // Lets one step take effect before the next, so that a click on Done meets the button
            // in the state that the digits before it produced.
            harness.settle();
        }
        // Closing may take a moment, so the wait is on the visibility itself. The number's text
        // and the Done button mean something just while the keypad is open.
        QTRY_COMPARE_WITH_TIMEOUT(number->isVisible(), open, 30000);
        if (open) {
            QCOMPARE(number->property("text").toString(), shown);
            QCOMPARE(harness.findInWindow("phoneKeypadDone")->isEnabled(), doneEnabled);
        }
        // Compares the whole list, so a number sent twice fails as well as one that is missing or
        // wrong.
        QCOMPARE(received, phones);
        if (QTest::currentDataTag() == QLatin1String("six digits, Enter does nothing"))
            saveDisplayPng(harness, "keypad-six");
        if (QTest::currentDataTag() == QLatin1String("a 16th digit is ignored"))
            saveDisplayPng(harness, "keypad-full");
    }

    // Every cart change sends the whole cart again; the customer sees only
    // the line and the summary rows that changed drawn again, the others
    // keep their delegates.
    void cartChangeKeepsOtherRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a quantity changed") << "quantity";
        QTest::newRow("a line added") << "add";
        QTest::newRow("a line taken away") << "remove";
    }
    void cartChangeKeepsOtherRows()
    {
        QFETCH(QString, change);
        CustomerDisplayScreenState state;
        state.setMessage(screenCart());
        state.setPhoneCallback([](const QString&) { });
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QQuickItem* root = harness.window()->contentItem();
        const auto rowWith = [](QQuickItem* under, const QString& field, const QString& value) {
            return visualItemWith(under, "row", field, value);
        };
        // A QPointer turns null when its item is deleted. Together with comparing addresses later,
        // this tells an item that was kept from one that was deleted and made anew with the same
        // content.
        const QPointer<QQuickItem> dosa = rowWith(root, "name", "Masala Dosa");
        const QPointer<QQuickItem> coffee = rowWith(root, "name", "Filter Coffee");
        const QPointer<QQuickItem> rice = rowWith(root, "name", "Basmati Rice");
        QList<QPointer<QQuickItem>> summary;
        for (const CustomerDisplayRow& row : screenCart().rows)
            summary << rowWith(root, "label", row.label);
        // All rows must be found before the change, otherwise two null pointers would compare as
        // equal later and the test would prove nothing.
        QVERIFY(dosa && coffee && rice);
        QVERIFY(!summary.contains(nullptr));

        CustomerDisplayContent next = screenCart();
        if (change == "quantity") {
            next.lines[1].qty = QStringLiteral("3");
            next.lines[1].price = QStringLiteral("₹135.00");
            next.rows[0].value = QStringLiteral("₹360.00");
        } else if (change == "add") {
            next.lines << CustomerDisplayLine { "Gulab Jamun", "1", "₹60.00", {}, {} };
        } else {
            // Taking away the middle line moves the rice from the third place to the second, so
            // its item has to follow the line and not the position.
            next.lines.removeAt(1);
        }
        state.setMessage(next);
        harness.settle();
        QVERIFY(dosa && rice);
        QCOMPARE(rowWith(root, "name", "Masala Dosa"), dosa.data());
        QCOMPARE(rowWith(root, "name", "Basmati Rice"), rice.data());
        // The labels are the same in all three changes, so each summary item must be the one from
        // before. That includes the subtotal, whose value changes in the quantity case: the new
        // text goes into the existing item.
        for (int i = 0; i < summary.size(); ++i)
            QCOMPARE(rowWith(root, "label", next.rows.at(i).label), summary.at(i).data());
        if (change == "remove") {
            // Deleting an item may be put off until the event loop runs, so its end is waited for.
            QTRY_VERIFY(!coffee);
        } else {
            QCOMPARE(rowWith(root, "name", "Filter Coffee"), coffee.data());
            // Being the same item is not enough: it must also carry the new data, or a row that is
            // never updated would pass.
            QCOMPARE(coffee->property("row").toMap().value("qty").toString(), next.lines.at(1).qty);
        }
        const QStringList texts = screenTexts(harness);
        QCOMPARE(texts.contains("3 ×"), change == "quantity");
        QCOMPARE(texts.contains("₹360.00"), change == "quantity");
        QCOMPARE(texts.contains("Gulab Jamun"), change == "add");
        QCOMPARE(texts.contains("Filter Coffee"), change != "remove");
    }

    // Covers the path from a received JSON text to the screen, and back from a submitted number to
    // a WebSocket on the port named in the message. The steps share one message object, in which
    // each new replyPort replaces the one before.
    void secondaryDisplayVariant()
    {
        AndroidSecondScreenApp app;
        QmlScreenHarness harness;
        QVERIFY(harness.load(kDisplayView, { { "screenState", QVariant::fromValue(app.screen()) } }, { 1280, 800 }));
        QWebSocketServer replies(QStringLiteral("host"), QWebSocketServer::NonSecureMode);
        // Port 0 lets the system choose a free one; the real number is read from serverPort when
        // the message is built.
        QVERIFY(replies.listen(QHostAddress::LocalHost, 0));
        QStringList frames;
        connect(&replies, &QWebSocketServer::newConnection, this, [&] {
            QWebSocket* s = replies.nextPendingConnection();
            s->setParent(&replies); // a link comes with no owner
            connect(s, &QWebSocket::textMessageReceived, this, [&frames](const QString& f) { frames << f; });
        });

        // Without a reply port the prompt stays hidden.
        QJsonObject message = QJsonDocument::fromJson(screenCart().toJsonText()).object();
        app.receive(QString::fromUtf8(QJsonDocument(message).toJson()));
        harness.settle();
        QCOMPARE(app.screen()->mode(), QStringLiteral("cart"));
        QVERIFY(!harness.findInWindow("customerDisplayPhonePrompt")->isVisible());

        // Nor with a port number no port can have.
        message.insert("replyPort", 1e300);
        app.receive(QString::fromUtf8(QJsonDocument(message).toJson()));
        harness.settle();
        QVERIFY(!harness.findInWindow("customerDisplayPhonePrompt")->isVisible());

        message.insert("replyPort", replies.serverPort());
        app.receive(QString::fromUtf8(QJsonDocument(message).toJson()));
        harness.settle();
        QVERIFY(harness.findInWindow("customerDisplayPhonePrompt")->isVisible());
        // Calls the screen directly instead of using the keypad, which has its own test. The frame
        // is compared as exact text, so the order of its fields and the lack of spaces are part of
        // what the receiver gets.
        app.screen()->submitPhone(QStringLiteral("5550100123"));
        QTRY_COMPARE_WITH_TIMEOUT(frames, QStringList { R"({"type":"phone","phone":"5550100123"})" }, 30000);

        // A text that is no message changes nothing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Android second screen: bad message: .+"));
        app.receive(QStringLiteral("{oops"));
        QCOMPARE(app.screen()->mode(), QStringLiteral("cart"));

        // Nothing listening on the reply port: the failure is written down.
        replies.close();
        PortReservation closed;
        QVERIFY(closed.holdFree());
        // A second app starts with no sockets of its own, so the counts below cannot be mixed up
        // with the link made above.
        AndroidSecondScreenApp lonely;
        message.insert("replyPort", closed.port());
        lonely.receive(QString::fromUtf8(QJsonDocument(message).toJson()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Android second screen: could not send the number: .+"));
        lonely.screen()->submitPhone(QStringLiteral("5550100123"));
        // The socket exists as a child of the app right after the submit, and has to be gone once
        // the attempt has failed. Otherwise each failed number would leave one behind for as long
        // as the app lives.
        QCOMPARE(lonely.findChildren<QWebSocket*>().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(lonely.findChildren<QWebSocket*>().isEmpty(), 30000);
    }
};

// The test class is declared in a source file and not in a header, so the meta-object code for its
// slots has to be included at the end, after the class is complete.
QTEST_MAIN(TestCustomerDisplayScreen)
#include "tst_customer_display_screen.moc"
