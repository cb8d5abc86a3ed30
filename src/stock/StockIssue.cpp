/*
 * Turns the back office's JSON into stock issues and picks the names shown for both ends of a
 * transfer. StockIssue::fromJson() reads the plain fields through the StockJson helpers and hands
 * nested objects to the fromJson() of their own types. Ids are strict and throw, which abandons
 * the whole issue, while absent descriptive fields become none, an empty text or 0. fromName() and
 * toName() work later from the fields filled here.
 */
#include "StockIssue.h"

#include "JsonKinds.h"

using namespace JsonKinds;

namespace {
const QString kDash = QStringLiteral("\u2014");

// A user object's name, else its full name; anything but an object has none.
std::optional<QString> _userName(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject user = value.toObject();
    if (auto name = StockJson::text(user, QStringLiteral("name")))
        return name;
    return StockJson::text(user, QStringLiteral("full_name"));
}

// T needs a static fromJson(). An absent object gives none, but one that is present without an
// integer id makes the reader throw, so a half-read location or branch never ends up in the issue.
template <class T> std::optional<T> nestedRecord(const QJsonObject& json, const QString& key)
{
    const std::optional<QJsonObject> inner = object(json, key);
    if (!inner)
        return std::nullopt;
    return nested(key, [&] { return T::fromJson(*inner); });
}

std::optional<QString> nestedName(const QJsonObject& json, const QString& key)
{
    const std::optional<QJsonObject> inner = object(json, key);
    if (!inner)
        return std::nullopt;
    return nested(key, [&] { return StockJson::text(*inner, QStringLiteral("name")); });
}
} // namespace

std::optional<double> StockJson::_parseDouble(const QJsonValue& value)
{
    // Null stays apart from 0, so callers can tell an amount that was not recorded from one
    // recorded as zero.
    if (isNull(value))
        return std::nullopt;
    if (value.isDouble())
        return value.toDouble();
    return decimalFromText(value);
}

qint64 StockJson::requiredId(const QJsonObject& json)
{
    const std::optional<qint64> id = integer(json, QStringLiteral("id"));
    // fail() throws, so the dereference below is reached only with a value.
    if (!id)
        fail(QStringLiteral("id"), QStringLiteral("an integer"), QStringLiteral("null"));
    return *id;
}

std::optional<QString> StockJson::text(const QJsonObject& json, const QString& key)
{
    return textForm(json.value(key));
}

StockIssueLocation StockIssueLocation::fromJson(const QJsonObject& json)
{
    // The values follow the order of the struct's fields. A missing name is tolerated as empty
    // text, a missing id is not.
    return { StockJson::requiredId(json), StockJson::text(json, QStringLiteral("name")).value_or(QString()) };
}

StockIssueBranch StockIssueBranch::fromJson(const QJsonObject& json)
{
    return { StockJson::requiredId(json), StockJson::text(json, QStringLiteral("name")).value_or(QString()) };
}

StockIssueItem StockIssueItem::fromJson(const QJsonObject& json)
{
    StockIssueItem item;
    item.id = StockJson::requiredId(json);
    const QString name = QStringLiteral("name");
    const QString purchaseUnit = QStringLiteral("purchase_unit");
    // The first source present wins outright: with an inventory object, the line's own
    // raw_material and item_name are not consulted, even if the inventory yields no name.
    if (const auto inventory = object(json, QStringLiteral("inventory"))) {
        nested(QStringLiteral("inventory"), [&] {
            const auto raw = object(*inventory, QStringLiteral("raw_material"));
            const auto produced = object(*inventory, QStringLiteral("production_item"));
            std::optional<QString> itemName = raw ? StockJson::text(*raw, name) : std::nullopt;
            // The production item lends its name only when the raw material has none. The unit
            // comes from the raw material alone, so a line with just a production item has an
            // empty unit.
            if (!itemName && produced)
                itemName = StockJson::text(*produced, name);
            item.itemName = itemName.value_or(QString());
            item.unit = raw ? StockJson::text(*raw, purchaseUnit).value_or(QString()) : QString();
            // The lambda fills item by reference; its result is not used.
            return 0;
        });
    } else if (const auto raw = object(json, QStringLiteral("raw_material"))) {
        item.itemName = StockJson::text(*raw, name).value_or(QString());
        item.unit = StockJson::text(*raw, purchaseUnit).value_or(QString());
    } else {
        item.itemName = StockJson::text(json, QStringLiteral("item_name")).value_or(QString());
        item.unit = StockJson::text(json, QStringLiteral("unit")).value_or(QString());
    }
    // A missing issued quantity becomes 0, but the received and discrepancy amounts stay empty,
    // which the receipt screen relies on to prefill the issued quantity.
    item.quantity = StockJson::_parseDouble(json.value(QStringLiteral("quantity"))).value_or(0);
    item.receivedQuantity = StockJson::_parseDouble(json.value(QStringLiteral("received_quantity")));
    item.discrepancyQuantity
        = StockJson::_parseDouble(json.value(QStringLiteral("discrepancy_quantity")));
    return item;
}

StockIssue StockIssue::fromJson(const QJsonObject& json)
{
    StockIssue issue;
    issue.id = StockJson::requiredId(json);
    issue.referenceNumber = StockJson::text(json, QStringLiteral("reference_number"));
    issue.dcNumber = StockJson::text(json, QStringLiteral("dc_number"));
    issue.status = StockJson::text(json, QStringLiteral("status")).value_or(QString());
    issue.issueDate = StockJson::text(json, QStringLiteral("issue_date"));
    issue.issuedAt = StockJson::text(json, QStringLiteral("issued_at"));
    issue.notes = StockJson::text(json, QStringLiteral("notes"));
    const QJsonValue discrepancy = json.value(QStringLiteral("has_discrepancy"));
    // Only a JSON true counts; 1 or the text "true" reads as false.
    issue.hasDiscrepancy = discrepancy.isBool() && discrepancy.toBool();
    issue.fromLocation = nestedRecord<StockIssueLocation>(json, QStringLiteral("from_location"));
    issue.toLocation = nestedRecord<StockIssueLocation>(json, QStringLiteral("to_location"));
    issue.toBranch = nestedRecord<StockIssueBranch>(json, QStringLiteral("to_branch"));
    // Two levels down: the name is that of the branch inside source_issue, kept separate from the
    // issue's own branch read next.
    if (const auto source = object(json, QStringLiteral("source_issue")))
        issue.sourceIssueBranchName = nested(QStringLiteral("source_issue"),
            [&] { return nestedName(*source, QStringLiteral("branch")); });
    issue.branchName = nestedName(json, QStringLiteral("branch"));
    issue.items = listWith(json, QStringLiteral("items"),
        [](const QJsonObject& line) { return StockIssueItem::fromJson(line); });
    issue.issuedBy = _userName(json.value(QStringLiteral("issued_by")));
    issue.receivedBy = _userName(json.value(QStringLiteral("received_by")));
    return issue;
}

QString StockIssue::fromName() const
{
    // A location wins by being present, not by having a name: one read without a name gives empty
    // text here, not the source branch or the dash.
    if (fromLocation)
        return fromLocation->name;
    return sourceIssueBranchName.value_or(branchName.value_or(kDash));
}

QString StockIssue::toName() const
{
    // The location goes before the branch when the answer carries both, and here too an empty name
    // is returned as it is.
    if (toLocation)
        return toLocation->name;
    if (toBranch)
        return toBranch->name;
    return kDash;
}
