#include "DemoPeople.h"

#include "FakeBackOffice.h"

namespace {

QJsonArray demoTagCatalogue()
{
    const auto entry = [](int id, const char* name, const char* color, const char* kind) {
        return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), QLatin1String(name) },
            { QStringLiteral("color"), QLatin1String(color) }, { QStringLiteral("kind"), QLatin1String(kind) },
            { QStringLiteral("source"), QLatin1String(kind) } };
    };
    return QJsonArray { entry(1, "Gold member", "#0ea5e9", "manual"), entry(2, "Regular", "#2563eb", "auto"),
        entry(3, "Allergy: nuts", "#dc2626", "manual") };
}

qsizetype demoCustomerIndex(const QJsonArray& customers, const QString& id)
{
    bool numeric = false;
    const qint64 wanted = id.toLongLong(&numeric);
    if (!numeric)
        return -1;
    for (qsizetype i = 0; i < customers.size(); ++i) {
        if (customers.at(i).toObject().value(QStringLiteral("id")).toInteger() == wanted)
            return i;
    }
    return -1;
}

FakeResponse demoCustomerNotFound()
{
    return FakeResponse::json({ { QStringLiteral("status"), false },
                                  { QStringLiteral("message"), QStringLiteral("Customer not found") } },
        404);
}

} // namespace

QJsonObject DemoPeople::tag(int id)
{
    for (const QJsonValue& entry : demoTagCatalogue()) {
        if (entry.toObject().value(QStringLiteral("id")).toInt() == id)
            return entry.toObject();
    }
    return {};
}

void DemoPeople::seed(FakeBackOffice& backOffice, std::shared_ptr<QJsonArray> customers)
{
    backOffice.on("GET", QStringLiteral("/admin/pos/customer-tags"), FakeResponse::envelope(demoTagCatalogue()));
    // The customer keeps the catalogue's tags among the ids sent, in the
    // catalogue's order; unknown ids are dropped.
    backOffice.on("PUT", QStringLiteral("/admin/pos/customer/{id}/tags"), [customers](const RecordedRequest& r) {
        const qsizetype at = demoCustomerIndex(*customers, r.pathParams.value(QStringLiteral("id")));
        if (at < 0)
            return demoCustomerNotFound();
        const QJsonArray sent = r.json().value(QStringLiteral("tag_ids")).toArray();
        QJsonArray kept;
        for (const QJsonValue& entry : demoTagCatalogue()) {
            if (sent.contains(entry.toObject().value(QStringLiteral("id"))))
                kept.append(entry);
        }
        QJsonObject customer = customers->at(at).toObject();
        customer.insert(QStringLiteral("tags"), kept);
        customers->replace(at, customer);
        return FakeResponse::envelope(kept, QStringLiteral("Tags updated"));
    });
    backOffice.on("DELETE", QStringLiteral("/admin/customer/{id}"), [customers](const RecordedRequest& r) {
        const qsizetype at = demoCustomerIndex(*customers, r.pathParams.value(QStringLiteral("id")));
        if (at < 0)
            return demoCustomerNotFound();
        customers->removeAt(at);
        return FakeResponse::json({ { QStringLiteral("status"), true },
            { QStringLiteral("message"), QStringLiteral("Customer deleted successfully") } });
    });
    backOffice.on("GET", QStringLiteral("/admin/customer/show/{id}"), [customers](const RecordedRequest& r) {
        const qsizetype at = demoCustomerIndex(*customers, r.pathParams.value(QStringLiteral("id")));
        if (at < 0)
            return demoCustomerNotFound();
        return FakeResponse::envelope(customers->at(at));
    });
}
