// A box entry's stored bytes as an opening reads them back (written by an
// older version, cut short by a power loss, or sealed with another key), then
// read as the record its box keeps. The first byte picks the record (low four
// bits), the box's value type (next two) and whether the box is sealed (top
// bit); the rest is the stored value.
#include "BoxKey.h"
#include "BoxStore.h"
#include "CachedEmployeeCredential.h"
#include "CartItemForOffer.h"
#include "CatalogueStore.h"
#include "CompleteOffer.h"
#include "DatabaseService.h"
#include "FuzzSupport.h"
#include "OfflineOfferConversion.h"
#include "OfflineOrder.h"
#include "PrintRecord.h"
#include "SeatRange.h"
#include "SpecialGroupsSnapshot.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QByteArray kCipherKey(32, '\x5a');

// As the offline order store takes a stored value.
std::optional<QVariantMap> storedMap(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash)
        return value.toMap();
    return std::nullopt;
}

// A stored offer's complete JSON as the offline engine reads it, then as
// the cart turns it into an automatic or a listed offer.
void readStoredOffer(const QVariant& value)
{
    const QVariantMap row = value.toMap();
    const QVariant raw = row.value(QStringLiteral("raw_complete_json"));
    if (raw.typeId() != QMetaType::QString)
        return;
    const std::optional<QJsonObject> json
        = DatabaseService::decodeOfferCompleteJson({ BoxKey::fromVariant(row.value(QStringLiteral("id"))), raw.toString() });
    if (!json)
        return;
    QString why;
    const std::optional<CompleteOffer> offer = CompleteOffer::fromJson(*json, &why);
    if (!offer)
        return;
    offline::AppliedOffer applied;
    applied.offer = *offer;
    applied.discount = 100;
    const QList<offline::CartItemForOffer> lines { { QStringLiteral("11"),
                                                       QStringLiteral("Espresso"), 1, 120, 5 },
        { QStringLiteral("12"), QStringLiteral("Croissant"), 2, 90, 2.6 } };
    try {
        (void)OfflineOfferConversion::automaticOffer(applied, lines, {});
        const CartOffer listed = OfflineOfferConversion::listedOffer(*offer, 500);
        (void)OfflineOfferConversion::appliedListedOffer(listed, applied, lines, {});
    } catch (const std::exception&) {
        // the cart keeps its offers
    }
}

void readRecord(int kind, const QVariant& value)
{
    QString error;
    switch (kind) {
    case 0:
        if (const auto map = storedMap(value)) {
            const BoxResult<OfflineOrder> order = OfflineOrder::fromDatabase(*map);
            if (order)
                (void)order->toDatabase();
        }
        break;
    case 1:
        if (const auto product = StoredProduct::fromDatabase(value.toMap(), &error))
            (void)product->toJson();
        break;
    case 2:
        (void)StoredProduct::readVariation(value.toMap(), &error);
        break;
    case 3:
        (void)StoredProduct::readAddon(value.toMap(), &error);
        break;
    case 4:
        (void)StoredCategory::fromDatabase(value.toMap(), &error);
        break;
    case 5:
        (void)SeatRange::fromJson(value);
        break;
    case 6: {
        // The snapshot is kept as JSON text.
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (doc.isObject()) {
            if (const auto snapshot
                = SpecialGroupsSnapshot::tryFromJson(doc.object().toVariantMap())) {
                (void)snapshot->toJson();
                // A fixed wall clock: the schedules are read, runs stay alike.
                const QDateTime at(QDate(2026, 3, 4), QTime(18, 30));
                for (const SpecialGroupRecord& group : snapshot->data)
                    (void)group.isActiveAt(at);
            }
        }
        break;
    }
    case 7:
        (void)CachedEmployeeCredential::fromDatabase(value.toMap(), &error);
        break;
    case 9:
        readStoredOffer(value);
        break;
    default:
        try {
            (void)PrintRecord::fromDatabase(value.toMap());
        } catch (const PrintRecordFormatError&) {
        }
        break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] & 0x0f;
    const auto type = BoxValueType((data[0] >> 4) & 0x03);
    const QByteArray key = (data[0] & 0x80) ? kCipherKey : QByteArray();
    const BoxResult<QVariant> value = Box::decodeStored(Fuzz::bytes(data + 1, size - 1), key, type);
    if (value)
        readRecord(kind, *value);
    return 0;
}
