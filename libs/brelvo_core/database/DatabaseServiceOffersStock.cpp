#include "DatabaseService.h"
#include "DatabaseServicePrivate.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <limits>

using namespace DatabaseDetail;

namespace {

const QString kOffers = QStringLiteral("offers");
const QString kSpecialGroups = QStringLiteral("special_groups");
const QString kTaxGroups = QStringLiteral("tax_groups");
const QString kItemStocks = QStringLiteral("item_stocks");
const QString kSnapshotKey = QStringLiteral("snapshot");

} // namespace

StockVersion& StockVersion::instance()
{
    static StockVersion version;
    return version;
}

// ----------------------------------------------------------------- offers

BoxStatus DatabaseService::writeOffers(
    const QVariantList& offerRows, bool replace, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kOffers);
    if (!b)
        return b.status();
    Box::EntryList entries;
    entries.reserve(offerRows.size());
    for (const QVariant& row : offerRows) {
        const QVariantMap map = asMap(row).value_or(QVariantMap {});
        const BoxKey key = BoxKey::fromVariant(map.value(QStringLiteral("id")));
        if (!key.isInt() || key.toInt() < 0)
            return BoxStatus::failure(QStringLiteral("Box \"offers\": the id %1 cannot be a key")
                                          .arg(map.value(QStringLiteral("id")).toString()));
        entries.append({ key, map });
    }
    return writeBox(*b, replace, {}, entries, gather);
}

BoxStatus DatabaseService::saveOffers(const QVariantList& offerRows)
{
    return writeOffers(offerRows, false, nullptr);
}

BoxStatus DatabaseService::replaceOffers(const QVariantList& offerRows, GatheredWrites* gather)
{
    return writeOffers(offerRows, true, gather);
}

BoxResult<QVariantList> DatabaseService::getOffers()
{
    const BoxResult<Box*> b = box(kOffers);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList rows;
    for (const auto& [key, value] : (*b)->entries()) {
        if (isAbsent(value))
            continue;
        const auto map = asMap(value);
        if (!map)
            return BoxResult<QVariantList>::failure(
                QStringLiteral("Offer row %1 is not a map").arg(key.toString()));
        rows.append(*map);
    }
    sortByName(rows);
    return rows;
}

BoxResult<QVariantList> DatabaseService::getOffersCompleteJson()
{
    const BoxResult<QList<StoredOfferText>> rows = getOffersCompleteJsonTexts();
    if (!rows)
        return BoxResult<QVariantList>::failure(rows.error);
    QVariantList out;
    out.reserve(rows->size());
    for (const StoredOfferText& row : *rows) {
        if (const auto object = decodeOfferCompleteJson(row))
            out.append(object->toVariantMap());
    }
    return out;
}

BoxResult<QList<StoredOfferText>> DatabaseService::getOffersCompleteJsonTexts()
{
    const BoxResult<Box*> b = box(kOffers);
    if (!b)
        return BoxResult<QList<StoredOfferText>>::failure(b.error);
    QList<StoredOfferText> out;
    out.reserve(qsizetype((*b)->entries().size()));
    for (const auto& [key, value] : (*b)->entries()) {
        const auto map = asMap(value);
        if (!map)
            continue;
        const QVariant raw = map->value(QStringLiteral("raw_complete_json"));
        if (raw.typeId() != QMetaType::QString || raw.toString().isEmpty())
            continue;
        out.append({ key, raw.toString() });
    }
    return out;
}

std::optional<QJsonObject> DatabaseService::decodeOfferCompleteJson(const StoredOfferText& row)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(row.text.toUtf8(), &parse);
    if (doc.isObject())
        return doc.object();
    const QString why
        = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not an object");
    warn(QStringLiteral("DatabaseService: Failed to parse raw_complete_json for offer key=")
        + row.key.toString() + QStringLiteral(": ") + why);
    return std::nullopt;
}

// ---------------------------------------------------------- special groups

BoxStatus DatabaseService::saveSpecialGroupsSnapshot(
    const SpecialGroupsSnapshot& snapshot, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kSpecialGroups);
    if (!b)
        return b.status();
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(snapshot.toJson()))
                                .toJson(QJsonDocument::Compact);
    return writeBox(*b, false, {}, { { kSnapshotKey, QString::fromUtf8(json) } }, gather);
}

std::optional<SpecialGroupsSnapshot> DatabaseService::getSpecialGroupsSnapshot(qint64 branchId)
{
    try {
        const BoxResult<Box*> b = box(kSpecialGroups);
        if (!b)
            throw std::runtime_error(b.error.toStdString());
        const QString text = (*b)->get(kSnapshotKey).toString();
        if (text.isEmpty())
            return std::nullopt;
        // The menu asks every minute; the same stored text is decoded once.
        thread_local struct {
            QString text;
            std::optional<SpecialGroupsSnapshot> snapshot;
        } lastDecoded;
        if (text == lastDecoded.text) {
            if (!lastDecoded.snapshot || lastDecoded.snapshot->branchId != branchId)
                return std::nullopt;
            return lastDecoded.snapshot;
        }
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
        if (parse.error != QJsonParseError::NoError)
            throw std::runtime_error(parse.errorString().toStdString());
        if (!doc.isObject())
            return std::nullopt;
        auto snapshot = SpecialGroupsSnapshot::tryFromJson(doc.object().toVariantMap());
        lastDecoded.text = text;
        lastDecoded.snapshot = snapshot;
        if (!snapshot || snapshot->branchId != branchId)
            return std::nullopt;
        return snapshot;
    } catch (const std::exception& e) {
        warn(QStringLiteral("DatabaseService: Could not read special groups (")
            + QString::fromUtf8(e.what()) + QStringLiteral(")"));
        return std::nullopt;
    }
}

BoxStatus DatabaseService::clearSpecialGroups(GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kSpecialGroups);
    if (!b)
        return b.status();
    return writeBox(*b, true, {}, {}, gather);
}

// -------------------------------------------------------------- tax groups

BoxStatus DatabaseService::saveTaxGroups(const QVariantList& groups, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kTaxGroups);
    if (!b)
        return b.status();
    Box::EntryList entries;
    for (const QVariant& group : groups) {
        const QVariantMap map = asMap(group).value_or(QVariantMap {});
        const QVariant id = map.value(QStringLiteral("id"));
        if (isAbsent(id))
            continue;
        const BoxKey key = BoxKey::fromVariant(id);
        if (!key.isValid() || (key.isInt() && key.toInt() < 0)) {
            skipped(kTaxGroups, BoxKey(id.toString()), QStringLiteral("the id cannot be a key"));
            continue;
        }
        entries.append({ key, deepConvertToStringKeyedMap(map) });
    }
    const qsizetype count = groups.size();
    return writeBox(*b, true, {}, entries, gather, [count] {
        info(QStringLiteral("DatabaseService: Cached %1 tax groups").arg(count));
    });
}

BoxResult<QVariantList> DatabaseService::getCachedTaxGroups()
{
    const BoxResult<Box*> b = box(kTaxGroups);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        if (const auto map = asMap(value))
            out.append(deepConvertToStringKeyedMap(*map));
    }
    sortByName(out);
    return out;
}

// ------------------------------------------------------------- item stocks

BoxStatus DatabaseService::saveItemStocks(const QVariantList& stocks, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kItemStocks);
    if (!b)
        return b.status();
    QMap<QString, QVariantMap> byItem; // a later object of one item wins
    for (const QVariant& stock : stocks) {
        const QVariantMap map = asMap(stock).value_or(QVariantMap {});
        const QVariant item = map.value(QStringLiteral("item_id"));
        if (isAbsent(item))
            continue;
        byItem.insert(idText(item), deepConvertToStringKeyedMap(map));
    }
    Box::EntryList entries;
    entries.reserve(byItem.size());
    for (auto it = byItem.cbegin(); it != byItem.cend(); ++it)
        entries.append({ BoxKey(it.key()), it.value() });
    return writeBox(*b, true, {}, entries, gather, [] { StockVersion::instance().bump(); });
}

std::optional<QVariantMap> DatabaseService::getItemStockSync(qint64 itemId) const
{
    if (!isOpened())
        return std::nullopt;
    const Box* b = openedBox(kItemStocks);
    if (!b)
        return std::nullopt;
    const auto map = asMap(b->get(QString::number(itemId)));
    if (!map)
        return std::nullopt;
    return deepConvertToStringKeyedMap(*map);
}

void DatabaseService::changeItemStockLocal(qint64 itemId, double delta, bool clampAtZero)
{
    if (!isOpened())
        return;
    Box* b = openedBox(kItemStocks);
    if (!b)
        return;
    // A pulled replace in flight first: the change is made to its figure.
    b->settleBackground();
    const QString key = QString::number(itemId);
    auto stock = asMap(b->get(key));
    if (!stock)
        return;
    const QVariant current = stock->value(QStringLiteral("available_stock"));
    double value = (isAbsent(current) ? 0.0 : current.toDouble()) + delta;
    if (clampAtZero)
        value = std::clamp(value, 0.0, std::numeric_limits<double>::max());
    stock->insert(QStringLiteral("available_stock"), value);
    // The store writes through; a failed disk write is not reported here.
    if (const BoxStatus st = b->put(key, *stock); !st)
        warn(QStringLiteral("DatabaseService: Could not store the stock of item %1: %2")
                 .arg(itemId)
                 .arg(st.error));
    StockVersion::instance().bump();
}

void DatabaseService::deductItemStockLocal(qint64 itemId, double quantity)
{
    changeItemStockLocal(itemId, -quantity, true);
}

void DatabaseService::revertItemStockLocal(qint64 itemId, double quantity)
{
    changeItemStockLocal(itemId, quantity, false);
}
