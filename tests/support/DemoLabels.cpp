/*
 * Registers the three label routes of the demo on a FakeBackOffice. The template list and the
 * batch log are fixed answers built once, while seeding; the inventory answer is worked out per
 * request from the item id in the path. No state is kept between requests, so logging a batch
 * changes nothing the other two routes return.
 */
#include "DemoLabels.h"

#include "FakeBackOffice.h"

#include <QJsonArray>

namespace {

// thumbnail_url is sent as an explicit null, so the key is present in each row even though there
// is no picture.
QJsonObject labelTemplate(
    const char* id, const char* name, const char* description, bool fssai, const QStringList& sizes)
{
    return QJsonObject { { QStringLiteral("id"), QLatin1String(id) },
        { QStringLiteral("name"), QLatin1String(name) },
        { QStringLiteral("description"), QLatin1String(description) },
        { QStringLiteral("is_fssai_compliant"), fssai },
        { QStringLiteral("supported_sizes"), QJsonArray::fromStringList(sizes) },
        { QStringLiteral("thumbnail_url"), QJsonValue::Null } };
}

} // namespace

namespace DemoLabels {

void seed(FakeBackOffice& backOffice)
{
    const QJsonArray templates {
        labelTemplate("simple", "Simple", "Basic label with name, price, barcode, and date", false,
            { "2x1", "3x2", "4x6" }),
        labelTemplate("compliance_basic", "Compliance Basic",
            "FSSAI basic compliance with weight, expiry, batch, and license", true,
            { "3x2", "4x6" }),
        labelTemplate("full_compliance", "Full Compliance",
            "Complete FSSAI compliance with ingredients, allergens, and nutritional info", true,
            { "4x6" }),
        labelTemplate("retail", "Retail Style",
            "Attractive retail label with logo and large barcode", false, { "3x2", "4x6" }),
        labelTemplate("minimal", "Minimal", "Compact layout for small labels", false, { "2x1" }),
    };
    backOffice.on("GET", QStringLiteral("/admin/labels/templates"),
        FakeResponse::json(QJsonObject {
            { QStringLiteral("status"), true }, { QStringLiteral("data"), templates } }));

    // Each demo item keeps a month of shelf life from its last batch; the
    // batch number carries the item id.
    backOffice.on("GET", QStringLiteral("/admin/labels/item/{id}/inventory-data"),
        [](const RecordedRequest& r) {
            // Only whole numbers from 200 to 299 get data. Text leaves numeric false, and 199 or
            // 300 fail the range; both end in status false with a message.
            bool numeric = false;
            const int id = r.pathParams.value(QStringLiteral("id")).toInt(&numeric);
            if (!numeric || id < 200 || id > 299)
                return FakeResponse::json(QJsonObject { { QStringLiteral("status"), false },
                    { QStringLiteral("message"), QStringLiteral("No inventory data") } });
            // The date depends on the id alone, not on the current day, so a test can expect it:
            // 201 % 28 is 5, five days after the first of January. Ids 28 apart, such as 201 and
            // 229, share a date.
            const QDate expiry = QDate(2027, 1, 1).addDays(id % 28);
            return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
                { QStringLiteral("data"),
                    QJsonObject { { QStringLiteral("expiry_date"), expiry.toString(Qt::ISODate) },
                        { QStringLiteral("batch_number"), QStringLiteral("LOT-%1").arg(id) } } } });
        });

    backOffice.on("POST", QStringLiteral("/admin/labels/print-batch"),
        FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
            { QStringLiteral("message"), QStringLiteral("Print batch logged") } }));
}

} // namespace DemoLabels
