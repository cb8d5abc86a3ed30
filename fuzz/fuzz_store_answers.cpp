// The back office's answers about the store and its day, each read as its
// screen reads it: the first input byte picks the answer, the rest is the
// body. Reports (items, sales summary), the till session, the aggregator
// orders of the dashboard, delivery quotes and booking speeds, the cloud
// kitchen relay's orders, pairing and rates, the company settings, the
// store information and its taxes, branch and kiosk parts, the sales report
// rows, a checkout's payload text and the dashboard's figures.
#include "AggregatorOrdersData.h"
#include "ApiResponse.h"
#include "CheckoutPayload.h"
#include "DashboardStats.h"
#include "DeliveryBookingRecords.h"
#include "DeliveryRates.h"
#include "FuzzSupport.h"
#include "ItemsReportData.h"
#include "JsonKinds.h"
#include "PairedOutlet.h"
#include "RelayOrder.h"
#include "SalesSummaryReport.h"
#include "ServiceChargeRule.h"
#include "Settings.h"
#include "ShippingInfo.h"
#include "StoreInfo.h"
#include "TillSession.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>
#include <iterator>
#include <optional>

namespace {
enum Answer {
    ItemsReport,
    SalesSummary,
    Till,
    AggregatorOrders,
    ShippingQuote,
    BookingSpeeds,
    RelayOrders,
    RelayPairing,
    RelayRates,
    CompanySettings,
    StoreDetails,
    StoreParts,
    SalesReportRows,
    StrictAggregatorOrders,
    Checkout,
    DashboardFigures,
    AnswerCount
};

std::optional<QJsonObject> objectOf(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// The answer's "data" map, when it is one.
std::optional<QJsonObject> dataOf(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    if (!data.isObject())
        return std::nullopt;
    return data.toObject();
}

// An answer of the dashboard's figures as the client hands it over: a
// success with its "data" and its body.
ApiResponse statsAnswer(const QByteArray& body)
{
    ApiResponse response;
    const std::optional<QJsonObject> answer = objectOf(body);
    if (!answer)
        return response;
    response.success = true;
    const QJsonValue data = answer->value(QLatin1String("data"));
    if (!data.isUndefined())
        response.data = data;
    response.body = body;
    return response;
}

// The five answers of one load of the figures, cut at "\n--\n", over one
// day and over a week (the order chart's labels differ).
void dashboardFigures(const QByteArray& body)
{
    QList<ApiResponse> answers;
    for (const QByteArray& part : Fuzz::split(body, 5))
        answers << statsAnswer(part);
    const QDateTime start(QDate(2026, 3, 4), QTime(0, 0));
    for (const int days : { 0, 6 }) {
        DashboardStats stats;
        try {
            readDashboardAnswers(stats, { answers[0], answers[1], answers[2], answers[3], answers[4] },
                DateRange { start, start.addDays(days).addSecs(86399) }, QStringLiteral("\u20b9"));
        } catch (const std::exception&) {
            // the screen keeps what it read before and says the load failed
        }
    }
}

void read(Answer kind, const QByteArray& body)
{
    if (kind == DashboardFigures)
        return dashboardFigures(body);
    const std::optional<QJsonObject> answer = objectOf(body);
    if (!answer)
        return;
    const std::optional<QJsonObject> data = dataOf(*answer);
    const JsonKinds::DecimalScope decimals(body);
    switch (kind) {
    case ItemsReport:
        if (data)
            (void)ItemsReportData::fromJson(*data, body);
        break;
    case SalesSummary:
        if (data)
            (void)SalesSummaryReport::fromJson(*data, body);
        break;
    case Till:
        if (data)
            (void)TillSession::fromJson(*data);
        break;
    case AggregatorOrders:
        if (data)
            (void)AggregatorOrdersData::read(*data);
        break;
    case ShippingQuote:
        if (data) {
            const ShippingInfo info = ShippingInfo::fromJson(*data);
            (void)info;
        }
        break;
    case BookingSpeeds: {
        const QJsonObject modes = data.value_or(QJsonObject())
                                      .value(QLatin1String("rates"))
                                      .toObject()
                                      .value(QLatin1String("modes"))
                                      .toObject();
        (void)SpeedOption::fromJson(modes.value(QLatin1String("air")));
        (void)SpeedOption::fromJson(modes.value(QLatin1String("surface")));
        break;
    }
    case RelayOrders:
        for (const QJsonValue& entry : answer->value(QLatin1String("data")).toArray()) {
            if (!entry.isObject())
                continue;
            const RelayOrder order = RelayOrder::fromJson(entry.toObject().toVariantMap());
            (void)order.totalDisplay();
            (void)order.scheduledLabel(QDate(2026, 3, 4));
        }
        break;
    case RelayPairing:
        (void)RelayPairResponse::fromJson(data.value_or(QJsonObject()).toVariantMap());
        break;
    case RelayRates:
        (void)DeliveryRates::fromJson(answer->toVariantMap());
        break;
    case CompanySettings: {
        QString why;
        (void)Settings::fromJson(data.value_or(QJsonObject()), &why);
        break;
    }
    case StoreDetails:
        if (data) {
            const StoreInfo info = StoreInfo::fromJson(*data);
            (void)StoreInfo::fromJson(info.toJson());
            // The service charge the cart adds from its POS settings.
            for (const QString& type : { QStringLiteral("dine_in"), QStringLiteral("delivery") })
                (void)ServiceChargeRule::fromPosSettings(info.posSettings.value_or(QJsonObject()), type);
        }
        break;
    case StoreParts:
        if (data) {
            const QJsonObject branch = data->value(QLatin1String("branch")).toObject();
            (void)TaxInfo::fromJson(branch.value(QLatin1String("taxes")).toObject()).toJson();
            (void)BranchInfo::fromJson(branch);
            (void)QrMenuSettings::fromJson(branch);
            (void)BranchKioskSettings::fromJson(branch);
        }
        break;
    case SalesReportRows:
        if (data)
            for (const QJsonValue& row : data->value(QLatin1String("data")).toArray())
                if (row.isObject())
                    (void)SalesReport::fromJson(row.toObject());
        break;
    case StrictAggregatorOrders:
        if (data) {
            QString why;
            (void)AggregatorOrdersData::fromJson(*data, &why);
            for (const QJsonValue& entry : data->value(QLatin1String("aggregators")).toArray()) {
                const QJsonObject platform = entry.toObject();
                (void)AggregatorPlatform::fromJson(platform, &why);
                (void)StatusBreakdown::fromJson(
                    platform.value(QLatin1String("status_breakdown")).toObject(), &why);
            }
        }
        break;
    case Checkout:
        if (const auto payload = CheckoutPayload::fromJson(body))
            (void)CheckoutPayload::fromJson(payload->toJson());
        break;
    case DashboardFigures:
    case AnswerCount:
        break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Answer kind = Answer(data[0] % AnswerCount);
    try {
        read(kind, Fuzz::bytes(data + 1, size - 1));
    } catch (const std::exception&) {
        // the screen keeps what it showed and says the load failed
    }
    return 0;
}
