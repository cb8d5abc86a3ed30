#include "DemoProductionPlans.h"

#include "FakeBackOffice.h"

#include <QJsonArray>

#include <memory>

namespace {
QJsonObject demoLine(int id, const char* kind, int refId, const char* name, const QJsonValue& quantity,
    const char* unit, const char* notes = nullptr)
{
    QJsonObject line { { QStringLiteral("id"), id }, { QStringLiteral("quantity"), quantity },
        { QStringLiteral("status"), QStringLiteral("pending") } };
    const QString key = QLatin1String(kind);
    line.insert(key + QStringLiteral("_id"), refId);
    QJsonObject ref { { QStringLiteral("id"), refId }, { QStringLiteral("name"), QLatin1String(name) } };
    if (unit)
        ref.insert(key == QLatin1String("recipe") ? QStringLiteral("yield_unit") : QStringLiteral("unit"),
            QLatin1String(unit));
    line.insert(key == QLatin1String("inventory_item") ? QStringLiteral("inventory_item") : key, ref);
    if (notes)
        line.insert(QStringLiteral("notes"), QLatin1String(notes));
    return line;
}

QJsonObject demoBranch()
{
    return { { QStringLiteral("id"), 1 }, { QStringLiteral("name"), QStringLiteral("Brelvo Demo Kitchen - Harbour St") },
        { QStringLiteral("tenant"), QJsonObject { { QStringLiteral("name"), QStringLiteral("Brelvo Demo Kitchen") } } } };
}

QJsonArray demoPlans()
{
    QJsonObject morning { { QStringLiteral("id"), 101 }, { QStringLiteral("name"), QStringLiteral("Morning pastry bake") },
        { QStringLiteral("description"), QStringLiteral("Croissants and pains au chocolat for the 7am counter") },
        { QStringLiteral("planned_date"), QStringLiteral("2026-12-19") }, { QStringLiteral("status"), QStringLiteral("planned") },
        { QStringLiteral("notes"), QStringLiteral("Trays out by 6:30") }, { QStringLiteral("kot_print_count"), 0 },
        { QStringLiteral("assignee"), QJsonObject { { QStringLiteral("id"), 7 }, { QStringLiteral("name"), QStringLiteral("Asha Rao") } } },
        { QStringLiteral("branch"), demoBranch() },
        { QStringLiteral("items"),
            QJsonArray { demoLine(1, "recipe", 41, "Croissant dough", 12, nullptr),
                demoLine(2, "production_item", 61, "Pastry cream", QStringLiteral("1.500"), "l"),
                demoLine(3, "inventory_item", 81, "Butter", QStringLiteral("2.500"), "kg", "Keep cold") } } };
    QJsonObject soup { { QStringLiteral("id"), 102 }, { QStringLiteral("name"), QStringLiteral("Lunch soup batch") },
        { QStringLiteral("planned_date"), QStringLiteral("2026-12-18T09:00:00.000000Z") },
        { QStringLiteral("status"), QStringLiteral("in_progress") }, { QStringLiteral("kot_print_count"), 1 },
        { QStringLiteral("branch"), demoBranch() },
        { QStringLiteral("items"),
            QJsonArray { demoLine(4, "recipe", 42, "Tomato soup", 8, "l"),
                demoLine(5, "inventory_item", 82, "Bread rolls", 24, "pc") } } };
    return { morning, soup };
}

int indexOf(const QJsonArray& plans, const QString& id)
{
    for (int i = 0; i < plans.size(); ++i)
        if (QString::number(plans.at(i).toObject().value(QStringLiteral("id")).toInteger()) == id)
            return i;
    return -1;
}
}

void DemoProductionPlans::seed(FakeBackOffice& backOffice)
{
    auto plans = std::make_shared<QJsonArray>(demoPlans());
    backOffice.on("GET", QStringLiteral("/production-plans"), [plans](const RecordedRequest& r) {
        QJsonArray rows;
        const QString status = r.query.queryItemValue(QStringLiteral("status"));
        if (r.query.queryItemValue(QStringLiteral("branch_id")) == QLatin1String("1"))
            for (const QJsonValue& plan : std::as_const(*plans))
                if (status.isEmpty() || plan.toObject().value(QStringLiteral("status")).toString() == status)
                    rows.append(plan);
        return FakeResponse::json({ { QStringLiteral("success"), true }, { QStringLiteral("data"), rows } });
    });
    backOffice.on("GET", QStringLiteral("/production-plans/{id}"), [plans](const RecordedRequest& r) {
        const int i = indexOf(*plans, r.pathParams.value(QStringLiteral("id")));
        return i < 0 ? FakeResponse::failure(404, QStringLiteral("Plan not found"))
                     : FakeResponse::envelope(plans->at(i));
    });
    backOffice.on("PATCH", QStringLiteral("/production-plans/{id}/status"), [plans](const RecordedRequest& r) {
        const int i = indexOf(*plans, r.pathParams.value(QStringLiteral("id")));
        if (i < 0)
            return FakeResponse::failure(404, QStringLiteral("Plan not found"));
        QJsonObject plan = plans->at(i).toObject();
        plan.insert(QStringLiteral("status"), r.json().value(QStringLiteral("status")));
        plans->replace(i, plan);
        return FakeResponse::json({ { QStringLiteral("success"), true } });
    });
    // Every line is produced but the bread rolls, which have no stock mapping.
    backOffice.on("POST", QStringLiteral("/production-plans/{id}/execute-all"), [plans](const RecordedRequest& r) {
        const int i = indexOf(*plans, r.pathParams.value(QStringLiteral("id")));
        if (i < 0)
            return FakeResponse::json({ { QStringLiteral("error"), QStringLiteral("Plan not found") } }, 404);
        QJsonObject plan = plans->at(i).toObject();
        plan.insert(QStringLiteral("status"), QStringLiteral("completed"));
        plans->replace(i, plan);
        QJsonArray produced;
        QJsonArray failed;
        for (const QJsonValue& line : plan.value(QStringLiteral("items")).toArray()) {
            const QJsonObject l = line.toObject();
            const QJsonObject entry { { QStringLiteral("item_id"), l.value(QStringLiteral("id")) } };
            (l.value(QStringLiteral("inventory_item_id")).toInt() == 82 ? failed : produced).append(entry);
        }
        return FakeResponse::json({ { QStringLiteral("success"), true },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("plan"), plan },
                    { QStringLiteral("results"),
                        QJsonObject { { QStringLiteral("successful"), produced }, { QStringLiteral("failed"), failed } } } } } });
    });
    backOffice.on("POST", QStringLiteral("/production-plans/{id}/record-kot-print"), [plans](const RecordedRequest& r) {
        const int i = indexOf(*plans, r.pathParams.value(QStringLiteral("id")));
        if (i < 0)
            return FakeResponse::failure(404, QStringLiteral("Plan not found"));
        QJsonObject plan = plans->at(i).toObject();
        const int count = plan.value(QStringLiteral("kot_print_count")).toInt() + 1;
        plan.insert(QStringLiteral("kot_print_count"), count);
        plans->replace(i, plan);
        return FakeResponse::json({ { QStringLiteral("success"), true }, { QStringLiteral("kot_print_count"), count } });
    });
}
