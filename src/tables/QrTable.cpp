/*
 * Converts a QR menu's table between JSON and the struct. Both directions spell out the same
 * eleven keys, so a new field has to be added to each of them.
 */
#include "QrTable.h"

#include "JsonKinds.h"
#include "OrderedJson.h"

#include <QCborMap>

std::optional<QrTable::TableModel> QrTable::TableModel::fromJson(const QJsonObject& json, QString* error)
{
    // The readers run inside attempt, which turns a failure in any one of them into an empty
    // result and fills in error.
    return JsonKinds::attempt<TableModel>(
        [&] {
            const auto number = [&json](const char* key) {
                // An absent number becomes 0, so a missing "size" is written out again as 0 by
                // toJsonText.
                return JsonKinds::integer(json, QLatin1String(key)).value_or(0);
            };
            const auto text = [&json](const char* key) {
                return JsonKinds::text(json, QLatin1String(key), QString());
            };
            TableModel t;
            t.id = number("id");
            t.name = text("name");
            t.slug = text("slug");
            t.size = number("size");
            t.qrCode = text("qr_code");
            t.branchId = number("branch_id");
            t.branchName = text("branch_name");
            t.status = number("status");
            t.qr = text("qr");
            t.branchAddress = text("branch_address");
            t.branchPhone = text("branch_phone");
            return t;
        },
        error);
}

QByteArray QrTable::TableModel::toJsonText() const
{
    // A QCborMap keeps the order of insertion, whereas a QJsonObject sorts its keys; the order of
    // these inserts is therefore the order of the output.
    QCborMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("slug"), slug);
    m.insert(QStringLiteral("size"), size);
    m.insert(QStringLiteral("qr_code"), qrCode);
    m.insert(QStringLiteral("branch_id"), branchId);
    m.insert(QStringLiteral("branch_name"), branchName);
    m.insert(QStringLiteral("status"), status);
    m.insert(QStringLiteral("qr"), qr);
    m.insert(QStringLiteral("branch_address"), branchAddress);
    m.insert(QStringLiteral("branch_phone"), branchPhone);
    return OrderedJson::write(m);
}
