/*
 * Runs the real service against the rig's fake back office. A test sets the answer for a path,
 * awaits the call and then reads back the recorded requests, so the answer has to be in place
 * before the call is made. Tests of refusals set no answer and check that nothing was recorded.
 * The rig is made anew for each test, so request counts start from zero. The analysis gives a
 * result that may be missing, while the other three calls give an ApiResponse with a success flag
 * and a message.
 */
#include "OffersRig.h"
#include "OffersService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
// The total is the quantity times the price, 2 × 50 = 100. The total_price member is required by
// the analysis, and a test removes it to show that.
QJsonObject offersServiceItem(int id = 11)
{
    return QJsonObject { { "item_id", id }, { "quantity", 2 }, { "price", 50.0 }, { "total_price", 100.0 } };
}

// For answers that are not a JSON object, such as a bare null, plain text or an HTML page, with
// the status and content type chosen freely.
FakeResponse offersServiceRaw(int status, const QByteArray& body, const QByteArray& type = "application/json")
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}
}

// The back office's four cart calls: what each sends, how each reads the
// answer, and what is refused without a request.
class TestOffersService : public QObject {
    Q_OBJECT
    std::unique_ptr<OffersRig> rig;
    // Built on the rig's api, so it is made after the rig and reset before it.
    std::unique_ptr<OffersService> service;

    // Runs the event loop until the task has finished and returns its result. A call that never
    // gets an answer must not go through here unless something else ends it.
    template <class T> T run(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

private slots:
    void init()
    {
        rig = std::make_unique<OffersRig>();
        service = std::make_unique<OffersService>(rig->api);
    }
    void cleanup()
    {
        service.reset();
        rig.reset();
    }

    void analysisSendsItsKeysInOrder()
    {
        rig->fake.on("POST", "/cart/analyze", FakeResponse::json({ { "status", true } }));
        CartAnalysisExtras extras;
        extras.orderType = 5;
        extras.deliverySpeed = QStringLiteral("air");
        // No customer is given, and the request carries customer_id 2 instead of leaving the
        // member out. The validations treat that same id as the walk-in customer.
        const auto answer = run(service->analyzeCart(3, std::nullopt, { offersServiceItem() }, extras));
        QVERIFY(answer);
        QVERIFY(answer->status);
        const auto sent = rig->fake.requestsTo("/cart/analyze");
        // The raw bytes are compared because a parsed object would hide the order. QJsonObject
        // keeps its keys sorted, so a plain dump would put branch_id before items and price before
        // quantity. Whole numbers are written without decimals, 50.0 as 50.
        QCOMPARE(sent.size(), 1);
        // The back office reads the members in this order, the items' too.
        QCOMPARE(sent[0].body,
            QByteArray(R"({"items":[{"item_id":11,"quantity":2,"price":50,"total_price":100}],)"
                       R"("branch_id":3,"customer_id":2,"order_type":5,"delivery_speed":"air"})"));
        QCOMPARE(sent[0].json().value("customer_id").toInt(), 2);
        QCOMPARE(sent[0].json().value("branch_id").toInt(), 3);
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer staff-tok"));
        const QJsonObject item = sent[0].json().value("items").toArray().first().toObject();
        QCOMPARE(item.value("total_price").toDouble(), 100.0);

        // A given customer is sent as it is. The extras are left out here, so the parameter has a
        // default.
        run(service->analyzeCart(3, 41, { offersServiceItem() }));
        QCOMPARE(rig->fake.requestsTo("/cart/analyze").last().json().value("customer_id").toInt(), 41);
    }

    void analysisWithoutTotalPriceIsNotSent()
    {
        QJsonObject item = offersServiceItem();
        item.remove("total_price");
        // One item is complete and one is not. The whole call is refused; the incomplete item is
        // not simply dropped from the cart.
        QVERIFY(!run(service->analyzeCart(3, 41, { offersServiceItem(), item })));
        QVERIFY(!run(service->analyzeCart(3, 41, {})));
        // Both refusals, the incomplete item and the empty cart, come before any request is made.
        QVERIFY(rig->fake.requests().isEmpty());
    }

    // What an answer must look like to be used at all.
    void analysisAnswers_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("readable");
        // The same offer serves in several rows, so what decides is the shape around it, not its
        // content.
        const QJsonObject offer { { "id", 4 }, { "name", "Ten off" }, { "type", "percentage" } };
        QTest::newRow("offers as a list") << FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "offers", QJsonArray { offer } } } } }) << true;
        // A single offer in place of a list makes the whole answer unreadable; it is not taken as
        // a list of one.
        QTest::newRow("offers as an object") << FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "offers", offer } } } }) << false;
        // The wrong shape is deep inside one offer, but it still spoils the whole answer and not
        // just that offer.
        QTest::newRow("free items as an object") << FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "auto_apply_offers",
                QJsonArray { QJsonObject { { "id", 4 }, { "free_items", offer } } } } } } }) << false;
        // Text is not converted to the expected type: "true" is no boolean, just as "120" and "12"
        // in the rows below are no numbers.
        QTest::newRow("status as text") << FakeResponse::json({ { "status", "true" } }) << false;
        QTest::newRow("air rate as text") << FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "shipping", QJsonObject { { "options",
                QJsonObject { { "air", QJsonObject { { "rate", "120" } } } } } } } } } }) << false;
        QTest::newRow("subtotal as text") << FakeResponse::json({ { "status", true },
            { "data", QJsonObject { { "subtotal", "12" } } } }) << false;
        QTest::newRow("500") << FakeResponse::failure(500, "down") << false;
        // A valid JSON document with status 200, but not an object, so there is nothing to read
        // members from.
        QTest::newRow("null body") << offersServiceRaw(200, "null") << false;
    }
    void analysisAnswers()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, readable);
        rig->fake.on("POST", "/cart/analyze", answer);
        const auto read = run(service->analyzeCart(3, 41, { offersServiceItem() }));
        QCOMPARE(bool(read), readable);
        // The result may only be read when there is one. A further readable row has to bring an
        // offer named "Ten off" in first place, or this check has to change.
        if (readable)
            QCOMPARE(read->data.offers.first().name, QStringLiteral("Ten off"));
    }

    void analysisShippingQuotes()
    {
        // Air has a rate and surface has none; the rest of the object is there to be found again
        // in the raw copy.
        const QJsonObject shipping { { "provider", "Shiprocket" }, { "rate", 90 }, { "serviceable", true },
            { "options", QJsonObject { { "air", QJsonObject { { "rate", 120 }, { "estimated_days", 2 } } },
                { "surface", QJsonObject { { "estimated_days", 5 } } } } } };
        rig->fake.on("POST", "/cart/analyze",
            FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "shipping", shipping } } } }));
        const auto read = run(service->analyzeCart(3, 41, { offersServiceItem() }));
        QVERIFY(read && read->data.shipping);
        QVERIFY(read->data.shipping->air);
        QCOMPARE(read->data.shipping->air->rate, 120.0);
        QCOMPARE(read->data.shipping->air->deliveryLabel(), QStringLiteral("2 days"));
        QVERIFY(!read->data.shipping->surface); // no rate, no quote
        // The shipping object is also kept as JSON, so members outside the two speed quotes, such
        // as the provider, stay available.
        QCOMPARE(read->data.shippingJson->value("provider").toString(), QStringLiteral("Shiprocket"));
        // With 0 days the label falls back to the date text, and without a date either it says
        // that the time is not available. The 2 days of the air quote above are shown as days.
        QCOMPARE((DeliverySpeedQuote { 10, 0, QStringLiteral("25 Mar") }.deliveryLabel()), QStringLiteral("By 25 Mar"));
        QCOMPARE((DeliverySpeedQuote { 10, 0, std::nullopt }.deliveryLabel()), QStringLiteral("Delivery time n/a"));
    }

    // The walk-in customer is left out of the validations, never of the item check.
    void customerIdOfTheValidations()
    {
        rig->fake.on("POST", "/cart/offers/validate-coupon", FakeResponse::json({ { "status", true } }));
        rig->fake.on("POST", "/cart/validate-checkout", FakeResponse::json({ { "status", true } }));
        rig->fake.on("POST", "/cart/check-item",
            FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "can_add", true } } } }));
        // Customer 2 is the walk-in. The code is given with blanks around it and must arrive
        // trimmed, as in the check below.
        QVERIFY(run(service->validateCoupon(" SAVE10 ", 2, { offersServiceItem() }, 100)).success);
        // The missing offers and discount are left out of the body altogether, not sent as null. A
        // subtotal of 0 is accepted here, and only a negative one is refused.
        QVERIFY(run(service->validateCheckout(std::nullopt, 3, 2, { offersServiceItem() }, 2, 0, std::nullopt)).success);
        const ApiResponse check = run(service->checkItemAvailability(3, 2, 11, 1, 17));
        QVERIFY(check.success);
        QVERIFY(check.data->toObject().value("can_add").toBool());
        const QJsonObject coupon = rig->fake.requestsTo("/cart/offers/validate-coupon").first().json();
        QVERIFY(!coupon.contains("customer_id"));
        QCOMPARE(coupon.value("coupon_code").toString(), QStringLiteral("SAVE10"));
        const auto checkoutSent = rig->fake.requestsTo("/cart/validate-checkout").first();
        QVERIFY(!checkoutSent.json().contains("customer_id"));
        QVERIFY(!checkoutSent.json().contains("applied_offers"));
        QVERIFY(!checkoutSent.json().contains("total_offer_discount"));
        QCOMPARE(checkoutSent.json().value("subtotal").toDouble(), 0.0);
        const auto item = rig->fake.requestsTo("/cart/check-item").first();
        // Compared as bytes again for the order of the members. The walk-in's id 2 stays in, at
        // the end, unlike in the two validations above.
        QCOMPARE(item.body,
            QByteArray(R"({"item_id":11,"quantity":1,"branch_id":3,"variation_id":17,"customer_id":2})"));
        QCOMPARE(item.json().value("customer_id").toInt(), 2);

        // The same two calls with a real customer, whose id is now sent. The walk-in's requests
        // are still recorded, so these are read with last().
        run(service->validateCoupon("SAVE10", 41, { offersServiceItem() }, 100));
        run(service->validateCheckout(QJsonArray { QJsonObject { { "id", 7 } } }, 3, 41,
            { offersServiceItem() }, 2, 100, 12.5));
        QCOMPARE(rig->fake.requestsTo("/cart/offers/validate-coupon").last().json().value("customer_id").toInt(), 41);
        const QJsonObject full = rig->fake.requestsTo("/cart/validate-checkout").last().json();
        QCOMPARE(full.value("customer_id").toInt(), 41);
        QCOMPARE(full.value("total_offer_discount").toDouble(), 12.5);
        QCOMPARE(full.value("applied_offers").toArray().first().toObject().value("id").toInt(), 7);
    }

    void refusedWithoutARequest()
    {
        // Each call breaks a single rule and is otherwise valid, so the message shows which check
        // refused it.
        QCOMPARE(run(service->validateCoupon("   ", 41, { offersServiceItem() }, 100)).message,
            QStringLiteral("Coupon code cannot be empty"));
        QCOMPARE(run(service->validateCoupon("SAVE10", 41, {}, 100)).message,
            QStringLiteral("No items in cart to apply coupon"));
        // A coupon needs a total above zero, so 0 is already refused here.
        QCOMPARE(run(service->validateCoupon("SAVE10", 41, { offersServiceItem() }, 0)).message,
            QStringLiteral("Invalid cart total for coupon validation"));
        QCOMPARE(run(service->validateCheckout(std::nullopt, 3, 41, {}, 0, 10, std::nullopt)).message,
            QStringLiteral("No items to validate"));
        // Checkout draws the line lower than the coupon does: 0 passes, -1 does not.
        const ApiResponse negative
            = run(service->validateCheckout(std::nullopt, 3, 41, { offersServiceItem() }, 2, -1, std::nullopt));
        QVERIFY(!negative.success);
        QCOMPARE(negative.message, QStringLiteral("Invalid subtotal amount"));
        QVERIFY(rig->fake.requests().isEmpty());
    }

    void couponAnswers_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        // A missing status counts as success when the HTTP status is 200, and the service fills in
        // its own message.
        QTest::newRow("200 without status") << FakeResponse::json({ { "data", QJsonObject { { "id", 12 } } } })
                                            << true << "Coupon validation completed";
        QTest::newRow("200 status false") << FakeResponse::json({ { "status", false }, { "message", "Expired" } })
                                          << false << "Expired";
        // A status that is present but no boolean is an unreadable answer, which is different from
        // leaving it out.
        QTest::newRow("text status") << FakeResponse::json({ { "status", "ok" } }) << false
                                     << "Invalid response format";
        // An error status with a JSON body is still read as an answer. Only the missing message is
        // replaced by a default.
        QTest::newRow("422 without message") << FakeResponse::json({ { "status", false } }, 422) << false
                                             << "Coupon validation failed";
        QTest::newRow("html") << offersServiceRaw(502, "<html>bad gateway</html>", "text/html") << false
                              << "Invalid response format";
    }
    void couponAnswers()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, success);
        QFETCH(QString, message);
        rig->fake.on("POST", "/cart/offers/validate-coupon", answer);
        const ApiResponse r = run(service->validateCoupon("SAVE10", 41, { offersServiceItem() }, 100));
        QCOMPARE(r.success, success);
        QCOMPARE(r.message, message);
        // An answer of any kind, even an HTML page with status 502, means that something replied,
        // so it must not be reported as a lost connection.
        QVERIFY(!r.isConnectivityError);
    }

    void checkoutAnswers_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 without status") << FakeResponse::json({}) << true << "Checkout validation completed";
        // Unlike the coupon call, checkout names the HTTP status when an error page cannot be
        // read. With status 200 the same kind of page is reported as a wrong format.
        QTest::newRow("html 500") << offersServiceRaw(500, "<html>oops</html>", "text/html") << false
                                  << "Server error: 500";
        QTest::newRow("html 200") << offersServiceRaw(200, "<html>oops</html>", "text/html") << false
                                  << "Invalid response format";
        // A refusal with a readable body keeps the back office's own message, whatever the error
        // status.
        QTest::newRow("409 refusal") << FakeResponse::json({ { "status", false }, { "message", "Offer expired" } }, 409)
                                     << false << "Offer expired";
    }
    void checkoutAnswers()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, success);
        QFETCH(QString, message);
        rig->fake.on("POST", "/cart/validate-checkout", answer);
        const ApiResponse r
            = run(service->validateCheckout(std::nullopt, 3, 41, { offersServiceItem() }, 2, 100, std::nullopt));
        QCOMPARE(r.success, success);
        QCOMPARE(r.message, message);
        QVERIFY(!r.isConnectivityError);
    }

    // Only checkout is bounded: 5 s on the clock, then a connectivity failure.
    void checkoutGivesUpAfterFiveSeconds()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        rig->fake.on("POST", "/cart/validate-checkout", silent);
        // The task is kept and not passed to run(), which would wait for it before the clock could
        // be moved.
        auto task = service->validateCheckout(std::nullopt, 3, 41, { offersServiceItem() }, 2, 100, std::nullopt);
        // The clock is moved only after the request has gone out, so the five seconds are measured
        // on a call that is under way.
        QTRY_COMPARE(rig->fake.requestsTo("/cart/validate-checkout").size(), 1);
        // The rig's clock is moved by hand, so the test does not take five real seconds. At 4999
        // ms the call must still be waiting, and one more millisecond reaches the limit of 5000.
        rig->clock.advance(4999);
        QVERIFY(!task.isReady());
        rig->clock.advance(1);
        const ApiResponse r = QCoro::waitFor(std::move(task));
        QVERIFY(!r.success);
        // This flag tells a call without an answer from a refusal by the back office, for which
        // the tests above expect it to be false.
        QVERIFY(r.isConnectivityError);
        QVERIFY(r.message.startsWith(QStringLiteral("Failed to validate checkout: ")));
    }

    void itemCheckFailsOnAnotherStatus()
    {
        // The body says true, but the HTTP status is 404, and the HTTP status decides. The
        // variation is left out of these calls, as it is optional.
        rig->fake.on("POST", "/cart/check-item", FakeResponse::json({ { "status", true } }, 404));
        QVERIFY(!run(service->checkItemAvailability(3, 41, 11, 1)).success);
        // Status 200 with a body that is not JSON fails too, and the message begins with the text
        // for this call, followed by the cause.
        rig->fake.on("POST", "/cart/check-item", offersServiceRaw(200, "not json", "text/plain"));
        QVERIFY(run(service->checkItemAvailability(3, 41, 11, 1))
                    .message.startsWith(QStringLiteral("Failed to check item availability: ")));
    }
};

QTEST_MAIN(TestOffersService)
#include "tst_offers_service.moc"
