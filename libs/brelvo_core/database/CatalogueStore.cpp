#include "CatalogueStore.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "VariantRead.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

const QString kProducts = QStringLiteral("products");
const QString kVariations = QStringLiteral("product_variations");
const QString kAddons = QStringLiteral("product_addons");
const QString kBarcodeIndex = QStringLiteral("product_barcode_index");
const QString kPluIndex = QStringLiteral("product_plucode_index");
const QString kCategories = QStringLiteral("categories");

QString prefixOf(qint64 id)
{
    return QString::number(id) + QLatin1Char('_');
}

// Text keys sort by code units, so the keys with a prefix are one run.
QList<BoxKey> keysWithPrefix(const Box* box, const QString& prefix)
{
    QList<BoxKey> keys;
    const auto& entries = box->entries();
    for (auto it = entries.lower_bound(BoxKey(prefix));
         it != entries.end() && it->first.text().startsWith(prefix); ++it)
        keys.append(it->first);
    return keys;
}

bool trueOrOne(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return VariantRead::isNumber(v) && v.toDouble() == 1.0;
}

// The children of the products in ids, by owner id text, each product's in
// key order; unreadable rows are skipped with a warning. The rows of one
// product are one run of the sorted keys, so only those runs are visited.
void gatherChildren(
    const Box* box, const QSet<QString>& ids, bool addons, QHash<QString, QVariantList>& into)
{
    const auto& entries = box->entries();
    for (const QString& owner : ids) {
        const QString prefix = owner + QLatin1Char('_');
        for (auto it = entries.lower_bound(BoxKey(prefix));
             it != entries.end() && it->first.text().startsWith(prefix); ++it) {
            if (!VariantRead::present(it->second))
                continue;
            const QVariantMap row = it->second.toMap();
            if (addons && !CatalogueStore::rowAvailable(row))
                continue;
            QString error;
            const auto read = addons ? StoredProduct::readAddon(row, &error)
                                     : StoredProduct::readVariation(row, &error);
            if (!read) {
                qWarning().noquote()
                    << QStringLiteral("⚠️ [DatabaseService] Skipping corrupt %1 \"%2\": %3")
                           .arg(addons ? QStringLiteral("addon") : QStringLiteral("variation"),
                               it->first.text(), error);
                continue;
            }
            into[owner].append(*read);
        }
    }
}

// The rows of a product's variations or add-ons under their box keys.
// Code -> product id entries in catalogue order; written in order, a later
// product owns a shared code.
Box::EntryList codeEntries(
    const QList<StoredProduct>& products, std::optional<QString> StoredProduct::*code)
{
    Box::EntryList entries;
    for (const StoredProduct& p : products) {
        if ((p.*code) && !(p.*code)->isEmpty())
            entries.append({ *(p.*code), p.id });
    }
    return entries;
}

// Drops the index entries whose code no catalogue product carries any
// more. The batches already wrote every code in catalogue order, so each
// code already names its last holder; only the stale ones are left.
BoxStatus dropStaleCodes(Box* index, const QSet<QString>& current)
{
    QList<BoxKey> removals;
    for (const auto& [key, value] : index->entries()) {
        if (!key.isText() || !current.contains(key.text()))
            removals.append(key);
    }
    if (removals.isEmpty())
        return BoxStatus::success();
    return index->update(removals, {});
}

// The child rows of those products, in one list.
QList<BoxKey> childKeysOf(const Box* box, const QList<qint64>& owners)
{
    QList<BoxKey> keys;
    for (const qint64 owner : owners)
        keys += keysWithPrefix(box, prefixOf(owner));
    return keys;
}

void appendChildren(Box::EntryList& into, qint64 productId, const std::optional<QVariantList>& rows)
{
    if (!rows)
        return;
    for (const QVariant& r : *rows) {
        const QVariantMap row = StoredProduct::childRow(r);
        into.append({ prefixOf(productId) + row.value(QStringLiteral("id")).toString(), row });
    }
}

} // namespace

CatalogueStore::CatalogueStore(DatabaseService* db, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
}

bool CatalogueStore::rowAvailable(const QVariantMap& row)
{
    return trueOrOne(row.value(QStringLiteral("is_available")));
}

BoxResult<QList<StoredProduct>> CatalogueStore::getProducts(
    std::optional<qint64> categoryId, std::optional<int> limit, std::optional<int> offset)
{
    const auto products = m_db->box(kProducts);
    if (!products)
        return BoxResult<QList<StoredProduct>>::failure(products.error);
    refreshSummaries(*products);
    std::vector<const RowSummary*> kept;
    for (const RowSummary& s : m_summaries) {
        if (s.available && (!categoryId || s.categoryId == *categoryId))
            kept.push_back(&s);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const RowSummary* a, const RowSummary* b) {
        return sortsBefore(a->sortOrder, a->name, b->sortOrder, b->name);
    });
    const qsizetype count = qsizetype(kept.size());
    const qsizetype start = std::clamp<qsizetype>(offset.value_or(0), 0, count);
    const qsizetype end = limit ? std::clamp<qsizetype>(start + *limit, 0, count) : count;
    QList<StoredProduct> page;
    if (start >= end)
        return page;

    QHash<QString, QVariantList> variations, addons;
    QSet<QString> ids;
    for (qsizetype i = start; i < end; ++i)
        ids.insert(kept[i]->key.toString());
    for (auto [name, into] :
        { std::pair { kVariations, &variations }, std::pair { kAddons, &addons } }) {
        const auto box = m_db->box(name);
        if (!box)
            return BoxResult<QList<StoredProduct>>::failure(box.error);
        gatherChildren(*box, ids, into == &addons, *into);
    }

    for (qsizetype i = start; i < end; ++i) {
        const QVariant stored = (*products)->get(kept[i]->key);
        if (!VariantRead::present(stored))
            continue;
        const QVariantMap row = stored.toMap();
        QString error;
        auto product = StoredProduct::fromDatabase(row, &error);
        if (!product) {
            const QString name = row.value(QStringLiteral("name")).toString();
            qWarning().noquote() << QStringLiteral(
                "⚠️ [DatabaseService] Skipping corrupt product \"%1\": %2")
                                        .arg(
                                            name.isEmpty() ? kept[i]->key.toString() : name, error);
            continue;
        }
        const QString id = kept[i]->key.toString();
        product->variations = variations.value(id);
        product->addons = addons.value(id);
        page.append(*product);
    }
    return page;
}

void CatalogueStore::refreshSummaries(const Box* products)
{
    // An unchanged box needs no row-by-row check.
    if (products == m_summariesBox && products->version() == m_summariesVersion)
        return;
    m_summariesBox = products;
    m_summariesVersion = products->version();
    // Only map rows can be available, so other values need no summary.
    const auto isRow
        = [](const QVariant& value) { return value.typeId() == QMetaType::QVariantMap; };
    const auto sameRow = [](const RowSummary& s, const BoxKey& key, const QVariant& value) {
        return s.key == key
            && s.row.isSharedWith(*static_cast<const QVariantMap*>(value.constData()));
    };
    std::size_t i = 0;
    bool current = true;
    for (const auto& [key, value] : products->entries()) {
        if (!isRow(value))
            continue;
        if (i >= m_summaries.size() || !sameRow(m_summaries[i], key, value)) {
            current = false;
            break;
        }
        ++i;
    }
    if (current && i == m_summaries.size())
        return;

    std::vector<RowSummary> next;
    next.reserve(std::size_t(products->size()));
    auto old = m_summaries.begin();
    for (const auto& [key, value] : products->entries()) {
        if (!isRow(value))
            continue;
        while (old != m_summaries.end() && old->key < key)
            ++old;
        if (old != m_summaries.end() && sameRow(*old, key, value)) {
            next.push_back(std::move(*old));
            continue;
        }
        RowSummary s;
        s.key = key;
        s.row = value.toMap();
        s.available = rowAvailable(s.row);
        s.categoryId = VariantRead::integer(s.row.value(QStringLiteral("category_id")));
        s.sortOrder = VariantRead::integer(s.row.value(QStringLiteral("sort_order"))).value_or(0);
        s.name = s.row.value(QStringLiteral("name")).toString();
        next.push_back(std::move(s));
    }
    m_summaries = std::move(next);
}

BoxStatus CatalogueStore::openProductBoxes(ProductBoxes& boxes)
{
    for (auto [name, slot] : { std::pair { kProducts, &boxes.products },
             std::pair { kVariations, &boxes.variations }, std::pair { kAddons, &boxes.addons },
             std::pair { kBarcodeIndex, &boxes.barcodes }, std::pair { kPluIndex, &boxes.plus } }) {
        const auto box = m_db->box(name);
        if (!box)
            return box.status();
        *slot = *box;
    }
    return BoxStatus::success();
}

BoxStatus CatalogueStore::writeProduct(
    Box* products, Box* variations, Box* addons, const StoredProduct& p)
{
    if (const BoxStatus s = products->put(p.id, p.toDatabase()); !s)
        return s;
    Box::EntryList variationRows, addonRows;
    appendChildren(variationRows, p.id, p.variations);
    appendChildren(addonRows, p.id, p.addons);
    if (const BoxStatus s
        = variationRows.isEmpty() ? BoxStatus::success() : variations->putAll(variationRows);
        !s)
        return s;
    return addonRows.isEmpty() ? BoxStatus::success() : addons->putAll(addonRows);
}

BoxStatus CatalogueStore::saveProducts(const QList<StoredProduct>& incoming)
{
    if (const BoxStatus s = writeProducts(incoming); !s) {
        emit productsReplaced();
        return s;
    }
    return finishProductReplace(incoming);
}

BoxStatus CatalogueStore::writeProducts(const QList<StoredProduct>& batch)
{
    const auto boxes = encoders();
    if (!boxes)
        return boxes.status();
    return writeProducts(encodeBatch(*boxes, batch, Clock::instance().now()));
}

BoxResult<CatalogueStore::Encoders> CatalogueStore::encoders()
{
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return BoxResult<Encoders>::failure(s);
    return Encoders { boxes.products->encoder(), boxes.variations->encoder(),
        boxes.addons->encoder(), boxes.barcodes->encoder(), boxes.plus->encoder() };
}

CatalogueStore::EncodedBatch CatalogueStore::encodeBatch(
    const Encoders& encoders, const QList<StoredProduct>& batch, const QDateTime& syncedAt)
{
    // A product listed twice keeps the children of its last listing.
    QHash<qint64, qsizetype> last;
    for (qsizetype i = 0; i < batch.size(); ++i)
        last.insert(batch[i].id, i);
    EncodedBatch out;
    Box::EntryList productRows, variationRows, addonRows;
    productRows.reserve(batch.size());
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const StoredProduct& p = batch[i];
        productRows.append({ p.id, p.toDatabase(syncedAt) });
        if (last.value(p.id) != i)
            continue;
        out.owners.append(p.id);
        appendChildren(variationRows, p.id, p.variations);
        appendChildren(addonRows, p.id, p.addons);
    }
    const auto encode = [&out](BoxEncodedPuts& into, const BoxEncoder& encoder,
                            const Box::EntryList& rows) {
        into.encoder = encoder;
        if (out.status)
            out.status = encoder.encode(rows, &into.entries);
    };
    encode(out.products, encoders.products, productRows);
    encode(out.variations, encoders.variations, variationRows);
    encode(out.addons, encoders.addons, addonRows);
    encode(out.barcodes, encoders.barcodes, codeEntries(batch, &StoredProduct::barcode));
    encode(out.plus, encoders.plus, codeEntries(batch, &StoredProduct::pluCode));
    return out;
}

QList<BoxEncodedWrite> CatalogueStore::writesOf(const ProductBoxes& boxes, EncodedBatch batch)
{
    auto [products, variations, addons, barcodes, plus] = boxes;
    // The codes of the batch now; codes no longer used go at the finish.
    return { { products, {}, std::move(batch.products) },
        { variations, childKeysOf(variations, batch.owners), std::move(batch.variations) },
        { addons, childKeysOf(addons, batch.owners), std::move(batch.addons) },
        { barcodes, {}, std::move(batch.barcodes) }, { plus, {}, std::move(batch.plus) } };
}

BoxStatus CatalogueStore::writeProducts(EncodedBatch batch)
{
    if (!batch.status)
        return batch.status;
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return s;
    QList<BoxEncodedWrite> writes = writesOf(boxes, std::move(batch));
    // The catalogue is the back office's copy, so a batch does not wait for
    // the disk: a power cut loses at most whole batches, which the next pull
    // writes again. The finish's writes wait as usual.
    const auto waitAgain = qScopeGuard([&writes] {
        for (const BoxEncodedWrite& w : std::as_const(writes))
            w.box->setDiskWaitSkipped(false);
    });
    for (const BoxEncodedWrite& w : std::as_const(writes)) {
        if (const BoxStatus s = w.box->setDiskWaitSkipped(true); !s)
            return s;
    }
    // One transaction per box instead of several per product: the same rows
    // end up written, and a save of a large catalogue is not bound by syncs.
    for (BoxEncodedWrite& w : writes) {
        if (const BoxStatus s = w.box->updateEncoded(w.removals, std::move(w.puts)); !s)
            return s;
    }
    return BoxStatus::success();
}

BoxResult<std::shared_ptr<BoxBackgroundWrite>> CatalogueStore::writeProductsInBackground(
    EncodedBatch batch)
{
    using R = BoxResult<std::shared_ptr<BoxBackgroundWrite>>;
    if (!batch.status)
        return R::failure(batch.status);
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return R::failure(s);
    return BoxStore::instance().writeInBackground(writesOf(boxes, std::move(batch)));
}

BoxStatus CatalogueStore::finishProductReplace(const QList<StoredProduct>& catalogue)
{
    const Kept kept = keptBy(catalogue);
    BoxStatus status;
    for (const FinishStep step : kFinishSteps) {
        if (!status) {
            emit productsReplaced(); // the views follow a half-finished replace too
            return status;
        }
        status = finishProductReplace(kept, step);
    }
    return status;
}

CatalogueStore::Kept CatalogueStore::keptBy(const QList<StoredProduct>& catalogue)
{
    // Code entries are text keys: a hash of their texts is far quicker to
    // fill and ask than an ordered map of keys.
    Kept kept;
    kept.ids.reserve(catalogue.size());
    kept.barcodes.reserve(catalogue.size());
    for (const StoredProduct& p : catalogue) {
        kept.ids.insert(p.id);
        if (p.barcode && !p.barcode->isEmpty())
            kept.barcodes.insert(*p.barcode);
        if (p.pluCode && !p.pluCode->isEmpty())
            kept.pluCodes.insert(*p.pluCode);
    }
    return kept;
}

BoxStatus CatalogueStore::finishProductReplace(const Kept& kept, FinishStep step)
{
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return s;
    auto [products, variations, addons, barcodes, plus] = boxes;
    switch (step) {
    case FinishStep::StaleProducts: {
        QList<BoxKey> stale;
        QList<qint64> staleIds;
        for (const auto& [key, value] : products->entries()) {
            if (key.isInt() && !kept.ids.contains(key.toInt())) {
                stale.append(key);
                staleIds.append(key.toInt());
            }
        }
        BoxStatus status;
        if ((status = products->update(stale, {}))
            && (status = variations->update(childKeysOf(variations, staleIds), {})))
            status = addons->update(childKeysOf(addons, staleIds), {});
        return status;
    }
    // A pull of an unchanged menu rewrites no code.
    case FinishStep::Barcodes:
        return dropStaleCodes(barcodes, kept.barcodes);
    case FinishStep::PluCodes:
        return dropStaleCodes(plus, kept.pluCodes);
    case FinishStep::TellViews:
        // Nothing to flush: the boxes' next synced writes carry the batches.
        qInfo().noquote() << QStringLiteral("💾 [DatabaseService] Flushing products box to disk...");
        qInfo().noquote() << QStringLiteral("✅ [DatabaseService] Products box flushed");
        emit productsReplaced();
        return BoxStatus::success();
    }
    return BoxStatus::success();
}

BoxStatus CatalogueStore::updateCachedProduct(const StoredProduct& p)
{
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return s;
    auto [products, variations, addons, barcodes, plus] = boxes;
    const QVariantMap old = products->get(p.id).toMap();
    const auto dropChanged = [&](Box* index, const char* key, const std::optional<QString>& now) {
        const QString before = old.value(QLatin1String(key)).toString();
        if (!before.isEmpty() && before != now.value_or(QString()))
            return index->remove(before);
        return BoxStatus::success();
    };
    BoxStatus status;
    if ((status = dropChanged(barcodes, "barcode", p.barcode))
        && (status = dropChanged(plus, "plu_code", p.pluCode))
        && (status = products->put(p.id, p.toDatabase()))
        && (!p.barcode || p.barcode->isEmpty() || (status = barcodes->put(*p.barcode, p.id)))
        && (!p.pluCode || p.pluCode->isEmpty() || (status = plus->put(*p.pluCode, p.id))))
        status = writeProduct(products, variations, addons, p);
    emit productUpdated(p.id);
    return status;
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getProductById(qint64 id)
{
    using Result = BoxResult<std::optional<StoredProduct>>;
    const auto products = m_db->box(kProducts);
    if (!products)
        return Result::failure(products.error);
    const QVariant stored = (*products)->get(id);
    if (!VariantRead::present(stored))
        return Result(std::nullopt);
    QString error;
    auto product = StoredProduct::fromDatabase(
        DatabaseService::deepConvertToStringKeyedMap(stored.toMap()), &error);
    if (!product)
        return Result::failure(error);
    const QSet<QString> ids { QString::number(product->id) };
    QHash<QString, QVariantList> variations, addons;
    for (auto [name, into] :
        { std::pair { kVariations, &variations }, std::pair { kAddons, &addons } }) {
        const auto box = m_db->box(name);
        if (!box)
            return Result::failure(box.error);
        gatherChildren(*box, ids, into == &addons, *into);
    }
    product->variations = variations.value(*ids.begin());
    product->addons = addons.value(*ids.begin());
    return Result(std::move(product));
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::productByCode(
    const QString& index, const QString& code)
{
    using Result = BoxResult<std::optional<StoredProduct>>;
    if (code.isEmpty())
        return Result(std::nullopt);
    const auto box = m_db->box(index);
    if (!box)
        return Result::failure(box.error);
    const auto id = VariantRead::integer((*box)->get(code));
    if (!id)
        return Result(std::nullopt);
    return getProductById(*id);
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getProductByBarcode(const QString& code)
{
    return productByCode(kBarcodeIndex, code);
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getProductByPluCode(const QString& code)
{
    return productByCode(kPluIndex, code);
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getOpenItemPlaceholder()
{
    using Result = BoxResult<std::optional<StoredProduct>>;
    const auto products = m_db->box(kProducts);
    if (!products)
        return Result::failure(products.error);
    for (const auto& [key, value] : (*products)->entries()) {
        if (!VariantRead::present(value))
            continue;
        const QVariantMap row = DatabaseService::deepConvertToStringKeyedMap(value.toMap());
        if (!trueOrOne(row.value(QStringLiteral("is_open_item_placeholder"))))
            continue;
        QString error;
        auto product = StoredProduct::fromDatabase(row, &error);
        if (product)
            return Result(std::move(product));
        qWarning().noquote()
            << QStringLiteral("⚠️ [DatabaseService] Error parsing open item placeholder: ")
                + error;
    }
    return Result(std::nullopt);
}

BoxResult<QList<StoredCategory>> CatalogueStore::getCategories()
{
    const auto box = m_db->box(kCategories);
    if (!box)
        return BoxResult<QList<StoredCategory>>::failure(box.error);
    QList<StoredCategory> out;
    for (const auto& [key, value] : (*box)->entries()) {
        if (!VariantRead::present(value))
            continue;
        const QVariantMap row = DatabaseService::deepConvertToStringKeyedMap(value.toMap());
        QString error;
        const auto c = StoredCategory::fromDatabase(row, &error);
        if (!c) {
            const QString name = row.value(QStringLiteral("name")).toString();
            qWarning().noquote() << QStringLiteral(
                "⚠️ [DatabaseService] Skipping corrupt category \"%1\": %2")
                                        .arg(name.isEmpty() ? key.toString() : name, error);
            continue;
        }
        if (c->isActive)
            out.append(*c);
    }
    std::stable_sort(out.begin(), out.end(), [](const StoredCategory& a, const StoredCategory& b) {
        return sortsBefore(a.sortOrder, a.name, b.sortOrder, b.name);
    });
    return out;
}

BoxStatus CatalogueStore::saveCategories(
    const QList<StoredCategory>& categories, GatheredWrites* gather)
{
    const auto box = m_db->box(kCategories);
    if (!box)
        return box.status();
    Box::EntryList entries;
    for (const StoredCategory& c : categories) {
        if (c.id != 0)
            entries.append({ c.id, c.toDatabase() });
    }
    // Counts only: the whole list on the console at every pull says nothing new.
    const auto told = [self = QPointer<CatalogueStore>(this), incoming = categories.size(),
                          categoryBox = *box] {
        qInfo().noquote() << QStringLiteral("📂 [DatabaseService] saveCategories() CALLED with %1 incoming; the box holds %2")
                                 .arg(incoming)
                                 .arg(categoryBox->size());
        if (self)
            emit self->categoriesReplaced();
    };
    const BoxStatus status = DatabaseService::writeBox(*box, true, {}, entries, gather, told);
    if (!status && !gather)
        told(); // the views follow a failed replace too
    return status;
}
