/*
 * Runs the receipt logo lookup against a fake back office and checks which address it returns and
 * which one stays in the preferences. A resolve answers from the remembered address if there is
 * one and otherwise asks the branding endpoint, whose reply a refresh stores, removes or, on
 * failure, leaves as it was. The tests share process-wide state, namely the clock, the service
 * registry and the preferences, so the fixture sets up the first two around each test and each
 * test sets the remembered key it needs. One further test loads the kitchens of the printer
 * settings through the same client.
 */
#include "ApiService.h"
#include "BackOfficeRig.h"
#include "DatabaseTestSupport.h"
#include "LogoCacheManager.h"
#include "Preferences.h"
#include "PrinterSettingsController.h"
#include "PrintingTestSupport.h"
#include "ReceiptLogoResolver.h"
#include "ServiceRegistry.h"

#include <QtTest>

namespace {
const QString kPath = QStringLiteral("/admin/setting/branding");

// Passing Undefined leaves the logo key out of the reply, while Null sends the key with a null
// value. The resolver has to treat both as no logo.
FakeResponse branding(const QJsonValue& logo)
{
    QJsonObject assets;
    if (!logo.isUndefined())
        assets.insert(QStringLiteral("primary_logo"), logo);
    return FakeResponse::envelope(QJsonObject { { QStringLiteral("brand_assets"), assets } });
}
}

class TestReceiptLogoResolver : public QObject {
    Q_OBJECT
    BackOfficeRig m_rig;
    // Clock is handed a plain pointer to this object, so it has to stay alive while a test can
    // still ask for the time or wait on a timer.
    std::unique_ptr<ManualClock> m_clock;

private slots:
    // The manual clock goes in first, so that the rig and the client start with it already in
    // place.
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
        QVERIFY(m_rig.start(QStringLiteral("key")));
        ServiceRegistry::instance().put<ApiService>(new ApiService);
    }
    // Takes things down in reverse order: the client goes before the rig it talks to, and the
    // clock is released last.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        m_rig.stop();
        m_clock.reset();
    }

    // A null string in "kept" means that the preference must be gone, which is different from
    // being present but empty. The returned answer is an empty string in those rows.
    void refreshRemembersOrForgetsTheLogo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("logo");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("kept");
        QTest::newRow("logo") << 200 << QJsonValue("https://cdn/logo.png") << "https://cdn/logo.png"
                              << "https://cdn/logo.png";
        QTest::newRow("no logo") << 200 << QJsonValue(QJsonValue::Undefined) << "" << QString();
        QTest::newRow("null logo") << 200 << QJsonValue(QJsonValue::Null) << "" << QString();
        // A failed request says nothing about the logo, so the old address is both returned and
        // kept.
        QTest::newRow("server error") << 500 << QJsonValue("x") << "https://old/logo.png"
                                      << "https://old/logo.png";
    }
    void refreshRemembersOrForgetsTheLogo()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, logo);
        QFETCH(QString, answer);
        QFETCH(QString, kept);
        // Every row starts with an old address, so that replacing, removing and keeping it can be
        // told apart.
        Preferences::instance().setString(ReceiptLogoResolver::rememberedKey, "https://old/logo.png");
        m_rig.fake->on("GET", kPath,
            status == 200 ? branding(logo) : FakeResponse::failure(status, QStringLiteral("boom")));
        QCOMPARE(QCoro::waitFor(ReceiptLogoResolver::refresh()), answer);
        QCOMPARE(Preferences::instance().contains(ReceiptLogoResolver::rememberedKey), !kept.isNull());
        QCOMPARE(ReceiptLogoResolver::_remembered(), kept.isNull() ? QString() : kept);
        // One request per refresh, also after the 500 reply, so a failure is not retried.
        QCOMPARE(m_rig.fake->requestsTo(kPath).size(), 1);
        QCOMPARE(m_rig.fake->requestsTo(kPath).first().method, QByteArray("GET"));
    }

    void slowBrandingFallsBackAfterSixSeconds()
    {
        Preferences::instance().setString(ReceiptLogoResolver::rememberedKey, "https://old/logo.png");
        FakeResponse silent;
        silent.neverAnswer = true;
        m_rig.fake->on("GET", kPath, silent);
        LogCapture log;
        auto answer = startTask(ReceiptLogoResolver::refresh());
        // The request must have reached the fake server before the clock moves, or the time could
        // pass before the wait has begun.
        QTRY_COMPARE(m_rig.fake->requestsTo(kPath).size(), 1);
        // Tests the limit from both sides: one millisecond short of it the task is still pending,
        // and the last millisecond ends it.
        m_clock->advance(ReceiptLogoResolver::brandingTimeoutMs - 1);
        QVERIFY(!answer->has_value());
        m_clock->advance(1);
        QTRY_VERIFY(answer->has_value());
        // The first star reaches the shared result and the second its value, which is why
        // has_value is waited for above.
        QCOMPARE(**answer, QStringLiteral("https://old/logo.png"));
        QVERIFY(log.contains(QStringLiteral("ReceiptLogoResolver: could not fetch branding logo: ")));
    }

    // The settings screen's kitchens come from the same client.
    void kitchensFromTheBackOffice()
    {
        // The fixed entry for all orders comes first, followed by the kitchens in the order of the
        // reply.
        m_rig.fake->on("GET", "/pos/kitchens",
            FakeResponse::envelope(QJsonArray { QJsonObject { { "name", "Bakery" } },
                QJsonObject { { "name", "Bar" } } }));
        PrinterSettingsController controller(nullptr, false, &PrinterSettingsController::fetchKitchens);
        QCoro::waitFor(controller.loadKitchens());
        QCOMPARE(controller.kitchenOptions(), (QStringList { "None (All Orders)", "Bakery", "Bar" }));
        const QList<RecordedRequest> asked = m_rig.fake->requestsTo("/pos/kitchens");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query.queryItemValue("status"), QStringLiteral("5"));

        // A failed reload keeps the three options loaded before and still clears the loading flag,
        // so the screen is not left waiting.
        m_rig.fake->on("GET", "/pos/kitchens", FakeResponse::failure(500, "down"));
        QCoro::waitFor(controller.loadKitchens());
        QCOMPARE(controller.kitchenOptions().size(), 3);
        QVERIFY(!controller.loadingKitchens());
    }

    void resolveOrderAndNoClient()
    {
        m_rig.fake->on("GET", kPath, branding(QJsonValue("https://cdn/brand.png")));
        Preferences::instance().setString(ReceiptLogoResolver::rememberedKey, "https://old/logo.png");
        // The back office offers a different logo, yet the remembered one is returned and the
        // request list stays empty.
        QCOMPARE(QCoro::waitFor(ReceiptLogoResolver::resolve()), QStringLiteral("https://old/logo.png"));
        QVERIFY(m_rig.fake->requestsTo(kPath).isEmpty());
        // With nothing remembered, resolve has to ask the back office.
        Preferences::instance().remove(ReceiptLogoResolver::rememberedKey);
        QCOMPARE(QCoro::waitFor(ReceiptLogoResolver::resolve()), QStringLiteral("https://cdn/brand.png"));
        ServiceRegistry::instance().reset();
        // The fetch above may have stored the new address, so it is removed again. Without it and
        // without a client, the result is an empty string and not an error.
        Preferences::instance().remove(ReceiptLogoResolver::rememberedKey);
        QCOMPARE(QCoro::waitFor(ReceiptLogoResolver::resolve()), QString());
    }
};

QTEST_GUILESS_MAIN(TestReceiptLogoResolver)
#include "tst_receipt_logo_resolver.moc"
