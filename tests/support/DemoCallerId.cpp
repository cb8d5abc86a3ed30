/*
 * Fakes the caller lookup over HTTP and supplies the call messages a cloud phone would publish.
 * Both describe the known caller with the same name, order count and last order date, so a change
 * to one needs the same change in the other.
 */
#include "DemoCallerId.h"

#include "FakeBackOffice.h"

#include <QJsonDocument>
#include <QJsonObject>

void DemoCallerId::seed(FakeBackOffice& backOffice)
{
    backOffice.on("GET", QStringLiteral("/pos/caller-lookup"), [](const RecordedRequest& r) {
        // Keeping only digits lets any punctuation through: "+1 (555) 010-0123" becomes
        // 15550100123. Comparing the end makes the country code optional; the suffix must stay in
        // step with kCallerPhone.
        QString digits;
        for (const QChar c : r.query.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded))
            if (c.isDigit())
                digits += c;
        if (!digits.endsWith(QLatin1String("5550100123")))
            return FakeResponse::json({ { QStringLiteral("status"), false } }, 404);
        return FakeResponse::json({ { QStringLiteral("status"), true },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("name"), QLatin1String(kCallerName) },
                    { QStringLiteral("order_count"), 3 }, { QStringLiteral("last_order"), QStringLiteral("2025-03-01") } } } });
    });
}

QList<QPair<QString, QByteArray>> DemoCallerId::messages()
{
    // Compact form keeps each payload on a single line.
    const auto json = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    const QString topic = QStringLiteral("kavrin/1/calls");
    return {
        { topic,
            json({ { "event", "incoming_call" },
                { "data",
                    QJsonObject { { "phone", QLatin1String(kCallerPhone) }, { "name", QLatin1String(kCallerName) },
                        { "order_count", 3 }, { "last_order", "2025-03-01" }, { "line_label", "Main line" } } } }) },
        { topic,
            json({ { "event", "call_result" },
                { "data", QJsonObject { { "phone", QLatin1String(kMissedPhone) }, { "status", "missed" } } } }) },
    };
}
