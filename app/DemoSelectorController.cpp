#include "DemoSelectorController.h"

#include "AppConfig.h"
#include "AppNavigator.h"
#include "Clock.h"
#include "CompositionRoot.h"
#include "DatabaseService.h"
#include "DemoModeService.h"
#include "EnvironmentConfig.h"
#include "LocalOrderService.h"
#include "PosSettingsController.h"
#include "PosSettingsKeys.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"
#include "SettingsFetch.h"
#include "SplashController.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QUuid>

#include <QCoro/QCoroNetworkReply>

namespace {
const QString kGeneric
    = QStringLiteral("Could not connect to demo server. Check your internet connection.");

// A failure already put in the words the visitor sees.
struct DemoFailure : std::runtime_error {
    QString text;
    explicit DemoFailure(const QString& log, QString shown = kGeneric)
        : std::runtime_error(log.toStdString())
        , text(std::move(shown))
    {
    }
};

QString describeNetworkError(QNetworkReply::NetworkError code, const QString& message)
{
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral(
            "Could not resolve the server address. Check this device's DNS/network settings.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection (SSL) to the demo server failed. Check this "
                              "device's date/time and network.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        if (message.toLower().contains(QLatin1String("lookup")))
            return describeNetworkError(QNetworkReply::HostNotFoundError, message);
        return QStringLiteral("Could not reach the demo server (") + message
            + QStringLiteral("). Check firewall/antivirus settings on this device.");
    default:
        return kGeneric;
    }
}

// The integer or text under key, its default when absent; a wrong kind fails.
qint64 readInt(const QJsonObject& data, const char* key)
{
    const QJsonValue v = data.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        throw DemoFailure(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
    return v.toInteger();
}

QString readText(const QJsonObject& data, const char* key, const QString& fallback)
{
    const QJsonValue v = data.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        throw DemoFailure(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return v.toString();
}
}

DemoSelectorController::DemoSelectorController(AppNavigator* navigator, QObject* parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_network(new QNetworkAccessManager(this))
{
}

DemoSelectorController::~DemoSelectorController() = default;

const QList<DemoOutlet>& DemoSelectorController::outlets()
{
    static const QList<DemoOutlet> list {
        { "restaurant", "Fine Dine Restaurant", "Full table service with multi-course dining",
            QStringLiteral("\U0001F37D\uFE0F") },
        { "fast_food_qsr", "Quick Service (QSR)", "Counter service, fast food & take-away",
            QStringLiteral("🍔") },
        { "cafe_coffee_shop", QStringLiteral("Café & Coffee Shop"),
            "Coffee, snacks & all-day light meals", QStringLiteral("☕") },
        { "bakery", "Bakery", "Breads, pastries & freshly baked goods", QStringLiteral("🥐") },
        { "sweet_shop", "Sweet Shop", "Traditional sweets, confectionery & gift boxes",
            QStringLiteral("🍬") },
        { "cloud_kitchen", "Cloud Kitchen", "Delivery-only kitchen with aggregator channels",
            QStringLiteral("📦") },
        { "bar_restaurant", "Bar & Restaurant", "Dine-in with bar service, cocktails & food",
            QStringLiteral("🍸") },
        { "salon", "Salon & Spa", "Appointments, services & retail products", QStringLiteral("💇") },
        { "apparel", "Apparel Store", "Clothing, accessories & fashion retail", QStringLiteral("👗") },
        { "dry_fruit_shop", "Dry Fruit Shop", "Nuts, dry fruits & premium gift hampers",
            QStringLiteral("🥜") },
        { "grocery_store", "Grocery Store", "Daily essentials, packaged foods & FMCG",
            QStringLiteral("🛒") },
        { "electronics_store", "Electronics Store", "Gadgets, devices & consumer electronics",
            QStringLiteral("💻") },
        { "meat_store", "Meat Store", "Fresh meat, poultry & seafood retail", QStringLiteral("🥩") },
    };
    return list;
}

QString DemoSelectorController::screenUrl()
{
    return QStringLiteral("qrc:/Brelvo/App/qml/DemoSelectorScreen.qml");
}

QString DemoSelectorController::deviceUuid()
{
    Preferences& prefs = Preferences::instance();
    const QString key = QStringLiteral("device_uuid");
    QString id = prefs.getString(key);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        prefs.setString(key, id);
    }
    return id;
}

void DemoSelectorController::forgetLogin()
{
    Preferences& prefs = Preferences::instance();
    prefs.remove(QStringLiteral("user_data"));
    prefs.remove(QStringLiteral("auth_token"));
    SecureAppStorage::instance().clearAuthToken();
    prefs.remove(QStringLiteral("user_mobile"));
    prefs.remove(QStringLiteral("branch_id"));
    setSessionBearerToken(QString());
}

QVariantList DemoSelectorController::outletList() const
{
    QVariantList list;
    for (const DemoOutlet& o : outlets())
        list.append(QVariantMap { { QStringLiteral("outletType"), o.outletType },
            { QStringLiteral("title"), o.title }, { QStringLiteral("description"), o.description },
            { QStringLiteral("emoji"), o.emoji } });
    return list;
}

void DemoSelectorController::select(const QString& outletType)
{
    selectOutlet(outletType);
}

QCoro::Task<> DemoSelectorController::selectOutlet(QString outletType)
{
    if (!m_loading.isEmpty())
        co_return;
    m_loading = outletType;
    m_error.clear();
    emit stateChanged();
    QPointer<DemoSelectorController> self(this);
    QString shown;
    try {
        QUrl url(EnvironmentConfig::apiBaseUrl() + QStringLiteral("/demo/session"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("outlet_type"), outletType);
        query.addQueryItem(QStringLiteral("device_type"), QStringLiteral("pos"));
        query.addQueryItem(QStringLiteral("device_uuid"), deviceUuid());
        url.setQuery(query);
        // No headers of its own: the demo server expects none.
        QNetworkReply* reply = m_network->get(QNetworkRequest(url));
        bool timedOut = false;
        const Clock::TimerId limit = Clock::instance().schedule(requestLimitMs, reply,
            [reply, &timedOut] {
                timedOut = true;
                reply->abort();
            });
        auto task = qCoro(reply).waitForFinished();
        co_await std::move(task);
        Clock::instance().cancel(limit);
        reply->deleteLater();
        if (!self)
            co_return;
        if (timedOut)
            throw DemoFailure(QStringLiteral("TimeoutException"),
                QStringLiteral("Connection to the demo server timed out. The network on this "
                               "device may be slow or blocked."));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0 && reply->error() != QNetworkReply::NoError)
            throw DemoFailure(reply->errorString(),
                describeNetworkError(reply->error(), reply->errorString()));
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        qInfo().noquote() << QStringLiteral("[Demo] /demo/session raw response: ")
                + QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
        if (status != 200 || body.value(QLatin1String("status")) != QJsonValue(true)) {
            const QString message = body.value(QLatin1String("message")).toString();
            throw DemoFailure(message.isEmpty()
                    ? QStringLiteral("Demo session failed (%1)").arg(status)
                    : message);
        }
        const QJsonObject data = body.value(QLatin1String("data")).toObject();
        const qint64 tenantId = readInt(data, "tenant_id");
        const QString subdomain = readText(data, "subdomain", QString());
        const qint64 branchId = readInt(data, "branch_id");
        const qint64 deviceId = readInt(data, "device_id");
        const QString deviceType = readText(data, "device_type", QStringLiteral("POS"));
        if (tenantId == 0)
            throw DemoFailure(
                QStringLiteral("Demo tenant not configured for outlet type \"%1\".").arg(outletType));

        DemoModeService::saveSelectedOutletType(outletType);
        StoreInfoManager::saveStoreInfo(QJsonObject {
            { QStringLiteral("branchId"), branchId },
            { QStringLiteral("tenantId"), tenantId },
            { QStringLiteral("subdomain"), subdomain },
            { QStringLiteral("outletType"), outletType },
            { QStringLiteral("device"),
                deviceId >= 1 ? QJsonValue(QJsonObject { { QStringLiteral("id"), deviceId },
                                    { QStringLiteral("type"), deviceType } })
                              : QJsonValue(QJsonValue::Null) },
        });
        if (auto* db = ServiceRegistry::instance().find<DatabaseService>()) {
            if (const BoxStatus cleared = db->clearAllDataForDemo(); !cleared)
                throw DemoFailure(cleared.error);
        }
        forgetLogin();
        // The demo terminal is its outlet's Primary Print Terminal: the demo
        // back office's online orders ring here.
        Preferences::instance().setBool(PosSettingsKeys::kAutoPrint, true);
        // The demo offers every payment the cart panel has, Due (F10) too.
        if (auto* settings = ServiceRegistry::instance().find<PosSettingsController>())
            settings->setShowDueButton(true);
        else
            Preferences::instance().setBool(PosSettingsKeys::kDue, true);
        // A demo build skips the splash's settings fetch: the demo tenant's
        // currency and rules come from here, or stay as cached.
        try {
            auto fetch = fetchCompanySettings(SplashController::settingsBranchId(), settingsLimitMs);
            AppConfig::initializeSettings(co_await std::move(fetch));
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("[Demo] Could not fetch settings: ")
                    + QString::fromUtf8(e.what()) + QStringLiteral(" — using cached settings");
        }
        if (!self)
            co_return;
        // The order service was made before this terminal had a device id;
        // its next orders carry the demo device's.
        const QString orderDeviceId = CompositionRoot::getDeviceId();
        if (auto* orders = ServiceRegistry::instance().find<LocalOrderService>())
            orders->setDeviceId(orderDeviceId);
        if (m_navigator)
            m_navigator->replaceAll(QStringLiteral("/login"));
        co_return;
    } catch (const DemoFailure& failure) {
        qWarning().noquote() << QStringLiteral("[Demo] Error: ") + QString::fromUtf8(failure.what());
        shown = failure.text;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Demo] Error: ") + QString::fromUtf8(e.what());
        shown = kGeneric;
    }
    if (!self)
        co_return;
    m_loading.clear();
    m_error = shown;
    emit stateChanged();
}
