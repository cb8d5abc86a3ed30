// KOT firing of PaymentController: the lines the kitchen has not seen, one
// numbered KOT per kitchen, print records and item statuses.
//
// A firing keeps a journal in the offline orders' file (its order key, the
// order it made, the KOT numbers and the prints tried) until the cart is
// cleared, so a firing cut short by a restart resumes with the same order
// and the same KOT numbers, and a KOT that may have printed goes out again
// as a copy, never as new. Its writes join the order's commit where they
// can, so a firing waits for the disk as few times as possible.
#include "PaymentController.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CheckoutContext.h"
#include "ClientOrderKey.h"
#include "KitchenOps.h"
#include "KotSelection.h"
#include "KotService.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "OfflineTokens.h"
#include "OrderClock.h"
#include "OrderDataStandardizer.h"
#include "PrintTrackingService.h"
#include "Preferences.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QScopeGuard>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <memory>

namespace {
using PaymentLog::log;
using PaymentLog::warn;

// Gives compact JSON text. A value that is not an array is taken as an object, so null or a plain
// number comes out as "{}".
QString jsonText(const QJsonValue& value)
{
    return QString::fromUtf8(value.isArray()
            ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// The detail of a failed placement: the back office's "message", else the
// first error of its "errors"; the whole text when it cannot be read.
QString placementDetail(const QString& error)
{
    // The JSON may follow other text, so parsing starts at the first brace: from 'failed:
    // {"message":"Table closed"}' the result is "Table closed". Text after the closing brace makes
    // the parse fail, and the whole error is returned.
    const qsizetype brace = error.indexOf(QLatin1Char('{'));
    if (brace < 0)
        return error;
    const QJsonDocument doc = QJsonDocument::fromJson(error.mid(brace).toUtf8());
    if (!doc.isObject())
        return error;
    const QJsonObject answer = doc.object();
    if (answer.contains(QStringLiteral("message")))
        return answer.value(QStringLiteral("message")).toVariant().toString();
    const QJsonObject errors = answer.value(QStringLiteral("errors")).toObject();
    // QJsonObject keeps its keys sorted, so the first error is the one of the lowest key:
    // {"errors":{"items":["Too few"]}} gives "Too few".
    if (!errors.isEmpty()) {
        const QJsonArray first = errors.begin().value().toArray();
        if (!first.isEmpty())
            return first.first().toVariant().toString();
    }
    return error;
}
}

// The kitchen cart supplies its own lines and keys when there is one. Otherwise the key is built
// from the product id and its customizations, so product 42 ordered in two ways gives two keys
// that both begin with "42_". The order of the result matters: fireKotOnce uses positions in it as
// cart indexes.
QList<KitchenCartLine> KitchenOps::lines(const PaymentController& c)
{
    if (c.m_kitchen.cart)
        return c.m_kitchen.cart->kitchenLines();
    QList<KitchenCartLine> out;
    for (const CheckoutCartLine& line : c.m_services.cart->lines()) {
        KitchenCartLine k;
        k.line = line;
        k.itemKey = line.id + QLatin1Char('_')
            + QString::fromUtf8(QJsonDocument(line.customizations).toJson(QJsonDocument::Compact));
        out << k;
    }
    return out;
}

// Lets one firing run at a time, since two at once would select the same unsent lines and share
// one journal. A later caller waits for its turn and then selects from the cart as the earlier
// firing left it.
QCoro::Task<bool> PaymentController::handleFireKOT()
{
    QPointer<PaymentController> self(this);
    // A loop and not a single test: several callers may wake on one signal, and the first to go on
    // takes the flag again.
    while (m_kotFiring) {
        co_await qCoro(this, &PaymentController::kotFiringFinished);
        if (!self)
            co_return false;
    }
    m_kotFiring = true;
    // The guard frees the flag on every way out, exceptions included, or later callers would wait
    // forever. It clears the flag before the signal, so that a woken caller finds it free, and it
    // holds a QPointer because the controller may be gone by then.
    auto done = qScopeGuard([self] {
        if (self) {
            self->m_kotFiring = false;
            emit self->kotFiringFinished();
        }
    });
    auto firing = fireKotOnce();
    const bool fired = co_await std::move(firing);
    co_return fired;
}

// Runs one firing from start to end: select the unsent lines, find or make their order, get the
// KOT numbers, build the order data, print, record what printed, then clear the cart. The journal
// is written along the way, and a resumed firing skips the steps it already holds. After each wait
// self is tested, as the controller may have been destroyed. Call it through handleFireKOT, which
// keeps firings apart.
QCoro::Task<bool> PaymentController::fireKotOnce()
{
    QPointer<PaymentController> self(this);
    if (!m_services.cart || m_services.cart->isEmpty()) {
        AppSnackbar::instance().warning(
            QStringLiteral("Please add items to cart before firing KOT"));
        co_return false;
    }
    // A copy, because the binding may be updated and reset below while the table's number is still
    // needed for the closing message.
    const TableBinding table = m_services.context->tableBinding();
    LocalOrderService* local = m_kitchen.localOrders;
    Preferences* prefs = m_services.preferences;

    // Statuses stored by earlier firings are read for a table with a server order. If they cannot
    // be loaded, the selection goes on without them.
    QMap<qint64, int> storedStatuses;
    if (table.hasServerOrder() && local) {
        const auto stored = local->getKotItemStatuses(table.orderId);
        if (stored)
            storedStatuses = *stored;
        else
            warn(QStringLiteral("Could not load stored KOT statuses: ") + stored.error);
    }
    const QList<KitchenCartLine> lines = KitchenOps::lines(*this);
    KitchenCart* kitchenCart = m_kitchen.cart;
    // The selection's lineIndexes point into lines, so this list must stay unchanged until the
    // printed lines are marked further down.
    const KotSelection selection
        = KotSelection::select(lines, storedStatuses, [kitchenCart](const QString& id) {
              return kitchenCart ? kitchenCart->firedQuantity(id) : std::nullopt;
          });
    QString standardError;
    std::optional<QVariantList> items
        = OrderDataStandardizer::standardizeItems(selection.items, &standardError);
    // With no line to send, the firing ends before the journal is read or written.
    if (!items || items->isEmpty()) {
        if (!items)
            warn(QStringLiteral("KOT items could not be read: ") + standardError);
        co_return false;
    }

    bool offline = m_services.isOffline ? m_services.isOffline() : true;
    if (!m_kitchen.kot) {
        AppSnackbar::instance().error(
            QStringLiteral("KOT Service not available. Please restart the app."));
        co_return false;
    }
    CheckoutPayload payload = createOrderPayload({ false, PaymentMethod::Other, false });

    // The journal belongs to these lines, whatever statuses a cut-short
    // firing already wrote on them.
    QJsonArray fingerprintItems = QJsonArray::fromVariantList(selection.items);
    // at() returns a copy, so the changed object has to be put back:
    // {"item_id":7,"kitchen_status":1} becomes {"item_id":7}, the same as for status 0.
    for (qsizetype i = 0; i < fingerprintItems.size(); ++i) {
        QJsonObject item = fingerprintItems.at(i).toObject();
        item.remove(QStringLiteral("kitchen_status"));
        fingerprintItems.replace(i, item);
    }
    // Object keys are written in sorted order, so equal lines give equal text; the order of the
    // lines themselves does count.
    const QString fingerprint
        = QString::fromUtf8(QJsonDocument(fingerprintItems).toJson(QJsonDocument::Compact));
    KitchenOps::Journal journal = KitchenOps::load(prefs, fingerprint);
    // An empty key means there is no journal to resume for these lines, so a new firing begins
    // here.
    if (journal.key.isEmpty()) {
        journal.key = newClientOrderKey();
        // Offline the journal starts in the order's own commit; a firing
        // that asks the back office first keeps its key across a restart.
        if (!offline)
            KitchenOps::store(prefs, journal);
    } else {
        log(QStringLiteral("Resuming the KOT firing of order key ") + journal.key);
    }
    // One key for the placement and a local copy after its failure.
    payload.insert(QStringLiteral("client_order_key"), journal.key);

    QString orderNumber;
    std::optional<qint64> serverId;
    std::optional<OfflineOrder> saved;
    std::optional<KotAssignment> drawn; // by the local save
    // The order was made before the restart, so it is neither placed nor saved again. The route
    // follows the journal and not the present connection: an order saved locally goes on as
    // offline even if the back office can be reached now.
    if (journal.hasOrder()) {
        orderNumber = journal.orderNumber;
        serverId = journal.serverId;
        offline = journal.savedLocally;
        // The stored order is read back so that its token can be reused and its items marked as
        // sent; if it is not found, saved stays empty and those steps are skipped.
        if (journal.savedLocally && m_ownedStore) {
            const auto found = m_ownedStore->getOfflineOrder(orderNumber);
            if (found && found->has_value())
                saved = **found;
        }
    } else {
        if (table.hasServerOrder()) {
            bool numeric = false;
            const qint64 id = table.orderId.trimmed().toLongLong(&numeric);
            // An order id that is not a number leaves serverId empty, and then no lines are sent
            // to the back office and the order data is built locally.
            if (numeric)
                serverId = id;
            orderNumber = table.orderNumber;
            if (!offline && serverId) {
                auto adding = KitchenOps::addLinesToBoundOrderForKitchen(*this, *serverId, lines);
                const bool added = co_await std::move(adding);
                if (!self)
                    co_return false;
                if (!added) {
                    // The order did not take the lines, so nothing may print. The cart is left as
                    // it is, and the next try starts with a new journal.
                    KitchenOps::drop(prefs);
                    co_return false;
                }
            }
        } else if (!offline && m_services.api) {
            QVariantMap body = payload.object().toVariantMap();
            const bool dineIn = m_services.context->selectedService() == QLatin1String("DINEIN");
            auto placing = dineIn ? m_services.api->placeDiningOrder(body)
                                  : m_services.api->placeDeliveryAndTakeAwayOrder(body);
            const ApiOutcome<DiningOrderResponse> placed = co_await std::move(placing);
            if (!self)
                co_return false;
            // Success without an id is handled like a failure, because fetching the details and
            // updating the statuses both need the id.
            if (placed && placed->id) {
                orderNumber = placed->orderSerialNo;
                serverId = placed->id;
                if (placed->isExistingOrder && m_kitchen.reloadSectionTables)
                    m_kitchen.reloadSectionTables();
                if (m_kitchen.updateBindingOrderId)
                    m_kitchen.updateBindingOrderId(QString::number(*serverId));
                setOrderSerialNo(orderNumber);
                if (m_kitchen.updateBindingOrderNumber)
                    m_kitchen.updateBindingOrderNumber(orderNumber);
                // The whole cart is now the placed order's content, so the originals are replaced
                // and not merged.
                KitchenOps::enterCartLinesAsOriginal(*this, lines, true);
            } else {
                const QString detail = placementDetail(
                    placed ? QStringLiteral("the back office gave no order id") : placed.message);
                AppSnackbar::instance().warning(
                    QStringLiteral("Server error (offline mode): ") + detail);
                // From here on the firing is offline: the order is saved locally under the same
                // key, and its data is built without the back office.
                offline = true;
            }
        } else {
            offline = true;
        }
        // Reached when the firing began offline, had no API service or failed to place its order.
        // Offline, the lines of a table with a server order come here too and become a local order
        // of their own.
        if (offline) {
            if (!m_ownedStore || !m_ownedStore->available()) {
                AppSnackbar::instance().error(
                    QStringLiteral("Offline order service not available"));
                KitchenOps::drop(prefs);
                co_return false;
            }
            // The KOT numbers are drawn, and kept on the order, in the
            // save's own transaction with its stamp and token.
            const qint64 kotBranch
                = StoreInfoManager::branchId() > 0 ? StoreInfoManager::branchId() : 1;
            KotService* kot = m_kitchen.kot;
            // The save runs this callback while the coroutine waits for it, so the locals captured
            // by reference are still alive. A failure returned from it is meant for the save,
            // which then reports no stored order.
            auto withKots = [&drawn, &items, &journal, prefs, kot, kotBranch](OfflineOrder& order) {
                using Writes = BoxResult<QList<BoxWrite>>;
                // Numbers are assigned on a copy; items takes it over after the assignment has
                // succeeded.
                QVariantList lines = *items;
                const BoxResult<KotAssignment> assigned
                    = kot->assignKotNumbersToItems(kotBranch, order.localOrderNumber, lines);
                if (!assigned)
                    return Writes::failure(assigned.error);
                const QVariantMap asMap = assigned->toMap();
                order.kotNumbers = jsonText(QJsonArray::fromStringList(assigned->kotNumbers));
                order.itemKotMapping = jsonText(QJsonObject::fromVariantMap(
                    asMap.value(QStringLiteral("item_kot_mapping")).toMap()));
                order.kotFired = true;
                order.kotFiredAt = OrderClock::now();
                *items = lines;
                drawn = *assigned;
                // The journal with the order and its KOTs' tried marks, in
                // the same commit: nothing but printing is left to do.
                journal.orderNumber = order.localOrderNumber;
                // A local order has no server id. The journal must say so, or a resumed firing
                // would look for its details at the back office.
                journal.serverId.reset();
                journal.savedLocally = true;
                journal.assignment = QJsonObject::fromVariantMap(asMap);
                // The KOTs are marked as tried before they print. After a restart in between they
                // go out as copies, since nobody can tell whether the paper came out.
                KitchenOps::markTried(journal, assigned->kitchenGroups);
                if (const BoxStatus kept = KitchenOps::store(prefs, journal); !kept)
                    return Writes::failure(kept.error);
                return Writes(QList<BoxWrite>());
            };
            auto saving = saveCartOrder(payload, true, withKots);
            const BoxResult<OfflineOrder> stored = co_await std::move(saving);
            if (!self)
                co_return false;
            if (!stored) {
                // A firing that began online has already stored its journal, so it is removed
                // here; the cart is kept for another try.
                KitchenOps::drop(prefs);
                AppSnackbar::instance().error(friendlyApiError(stored.error));
                co_return false;
            }
            stampLocalOrderNumber(*stored, payload);
            saved = *stored;
            orderNumber = stored->localOrderNumber;
            // The table may have supplied a server id above. Left in place, it would be handed to
            // the printing, and the item statuses would be stored under that order instead of the
            // local one.
            serverId.reset();
            setOrderSerialNo(orderNumber);
            if (m_kitchen.updateBindingOrderNumber)
                m_kitchen.updateBindingOrderNumber(orderNumber);
        }
        journal.orderNumber = orderNumber;
        journal.serverId = serverId;
        journal.savedLocally = saved.has_value();
        // A local order's entry went with its save.
        if (!saved)
            KitchenOps::store(prefs, journal);
    }
    emit checkoutStep(QStringLiteral("fire-after-order"));

    // ---- KOT numbers: the journal's, else new ones on the store's branch ----
    QStringList kotNumbers;
    QMap<qint64, QString> mapping;
    QVariantList groups;
    // Numbers drawn by the local save come first, then those of a resumed journal; new ones are
    // drawn when neither exists. A resumed firing thus keeps the numbers that may already be on
    // paper.
    if (drawn) {
        kotNumbers = drawn->kotNumbers;
        mapping = drawn->itemKotMapping;
        groups = drawn->kitchenGroups;
    } else if (!journal.assignment.isEmpty()) {
        kotNumbers
            = journal.assignment.value(QStringLiteral("kot_numbers")).toVariant().toStringList();
        const QJsonObject map
            = journal.assignment.value(QStringLiteral("item_kot_mapping")).toObject();
        // JSON keys are text, so the product ids are turned back into numbers: "42" becomes 42.
        for (auto it = map.begin(); it != map.end(); ++it)
            mapping.insert(it.key().toLongLong(), it.value().toString());
        groups
            = journal.assignment.value(QStringLiteral("kitchen_groups")).toArray().toVariantList();
    } else {
        // The numbers, the journal and the order's copy of the numbers: one
        // commit. The tried marks wait until just before the print.
        auto together = std::make_unique<BoxTransaction>(BoxStore::instance());
        const qint64 branch = StoreInfoManager::branchId() > 0 ? StoreInfoManager::branchId() : 1;
        const BoxResult<KotAssignment> assigned
            = m_kitchen.kot->assignKotNumbersToItems(branch, orderNumber, *items);
        if (!assigned) {
            together.reset();
            KitchenOps::drop(prefs);
            AppSnackbar::instance().error(friendlyApiError(assigned.error));
            co_return false;
        }
        kotNumbers = assigned->kotNumbers;
        mapping = assigned->itemKotMapping;
        groups = assigned->kitchenGroups;
        const QVariantMap asMap = assigned->toMap();
        journal.assignment = QJsonObject::fromVariantMap(asMap);
        KitchenOps::store(prefs, journal);
        // A fresh local save fills drawn, so a saved order gets here after a resume whose journal
        // held no numbers yet.
        if (saved && local) {
            const BoxStatus kept = local->updateOfflineOrderWithKots(orderNumber,
                jsonText(QJsonArray::fromStringList(kotNumbers)),
                jsonText(QJsonObject::fromVariantMap(
                    asMap.value(QStringLiteral("item_kot_mapping")).toMap())));
            if (!kept)
                warn(QStringLiteral("Could not store the KOT numbers on the order: ") + kept.error);
        }
        // A failed commit is just logged: the numbers are still in memory, and the KOTs print with
        // them.
        if (const BoxStatus committed = together->commit(); !committed)
            warn(QStringLiteral("Could not store the KOT numbers: ") + committed.error);
    }

    // ---- order data and token ----
    const QJsonObject payloadObject = payload.object();
    QJsonObject orderData;
    // Builds the order data without the back office, around a given token or with one left to the
    // generator. If that fails the result is an empty object, and the firing still goes on to
    // print.
    auto localResponse = [&](std::optional<QString> existingToken) {
        LocalOrderResponseService::Options options;
        options.existingToken = existingToken;
        if (!kotNumbers.isEmpty())
            options.kotNumber = kotNumbers.first();
        options.kotNumbers = kotNumbers;
        options.itemKotMapping = mapping;
        const auto response = LocalOrderResponseService::generateOrderResponse(
            orderNumber, payloadObject.toVariantMap(), StoreInfoManager::terminalIndex(), options);
        if (!existingToken)
            LocalOrderResponseService::flushCounters();
        if (!response) {
            warn(QStringLiteral("Could not build the order data of the KOT: ") + response.error);
            return QJsonObject();
        }
        return response->toJson();
    };
    // Local orders take this way, and so does a server order whose id could not be read as a
    // number.
    if (offline || !serverId) {
        std::optional<QString> existing;
        if (saved) {
            auto tokening = ensureOfflineToken(orderNumber);
            const QString token = co_await std::move(tokening);
            if (!self)
                co_return false;
            // An empty token counts as none. With "17" the order data is built around it and the
            // store is left alone; with an empty one the generator supplies a token, which is then
            // saved on the order.
            if (!token.isEmpty())
                existing = token;
        }
        orderData = localResponse(existing);
        const QString token = KitchenOps::text(orderData.value(QStringLiteral("token")));
        if (saved && !existing && !token.isEmpty() && local)
            local->saveTokenNumber(orderNumber, token);
        m_tokens->syncFromOrderData({ { QStringLiteral("token"), token },
            { QStringLiteral("order_serial_no"), orderNumber } });
    } else {
        std::optional<QJsonObject> details;
        if (m_services.api) {
            auto fetching = m_services.api->getOrderDetails(*serverId);
            const ApiOutcome<QJsonObject> fetched = co_await std::move(fetching);
            if (!self)
                co_return false;
            if (fetched)
                details = *fetched;
            else
                warn(QStringLiteral("Could not fetch the order details for the KOT: ")
                    + fetched.message);
        }
        // The KOT numbers come from this firing, so they are put over whatever the fetched details
        // hold under the same names. If the fetch failed, the data is built locally and the KOT
        // still prints.
        if (details) {
            orderData = *details;
            orderData.insert(QStringLiteral("kot_number"), kotNumbers.value(0));
            orderData.insert(QStringLiteral("kot_numbers"), QJsonArray::fromStringList(kotNumbers));
            QJsonObject map;
            for (auto it = mapping.begin(); it != mapping.end(); ++it)
                map.insert(QString::number(it.key()), it.value());
            orderData.insert(QStringLiteral("item_kot_mapping"), map);
            QJsonObject tokenData { { QStringLiteral("token"),
                KitchenOps::text(orderData.value(QStringLiteral("token"))) } };
            // The back office's serial wins; the number known here is used when the details have
            // none.
            const QString serial = KitchenOps::text(orderData.value(QStringLiteral("order_serial_no")));
            tokenData.insert(
                QStringLiteral("order_serial_no"), serial.isEmpty() ? orderNumber : serial);
            m_tokens->syncFromOrderData(tokenData);
        } else {
            orderData = localResponse(std::nullopt);
        }
    }

    // ---- print, one KOT per kitchen ----
    QList<PrintRecordRequest> printRecords;
    // Returns the numbers of the KOTs that printed and collects their print records. The records
    // are stored further down, together with the item statuses.
    auto printOutcome = KitchenOps::printKitchenGroups(
        *this, orderData, payloadObject, orderNumber, serverId, groups, journal, &printRecords);
    const QSet<QString> printed = co_await std::move(printOutcome);
    if (!self)
        co_return false;
    emit checkoutStep(QStringLiteral("fire-after-print"));

    // ---- what went to the kitchen: only the lines of printed KOTs ----
    QSet<qint64> sentIds;
    int sentLines = 0;
    QMap<QString, int> notPrinted; // kitchen -> lines
    // Take product 42 on KOT "A" and 43 on KOT "B" with "A" alone printed: 42 is marked as sent,
    // and 43 is counted under its kitchen as not printed. A product missing from the mapping gets
    // an empty number and is looked up with that.
    for (int n = 0; n < selection.lineIndexes.size(); ++n) {
        const int index = selection.lineIndexes.at(n);
        const CheckoutCartLine& line = lines.at(index).line;
        bool numeric = false;
        const qint64 productId = line.id.trimmed().toLongLong(&numeric);
        const QString kot = mapping.value(numeric ? productId : 0);
        const bool wasPrinted = printed.contains(kot);
        if (!wasPrinted) {
            notPrinted[line.kitchenName.value_or(QStringLiteral("Kitchen"))] += 1;
            continue;
        }
        ++sentLines;
        if (numeric && productId > 0) {
            // sentIds is a set, so two lines of one product add one id but count as two lines in
            // the closing message.
            sentIds.insert(productId);
            if (kitchenCart) {
                kitchenCart->updateKOTTracking(line.id, kot, line.quantity);
                kitchenCart->setKitchenStatus(index, 1);
            }
        }
    }
    // When no KOT printed, nothing is recorded as sent.
    if (!printed.isEmpty()) {
        if (kitchenCart)
            kitchenCart->saveCart();
        {
            // The print records, the stored order's sent marks and the line
            // statuses: one commit.
            BoxTransaction together(BoxStore::instance());
            for (const PrintRecordRequest& request : std::as_const(printRecords)) {
                const auto recorded = m_kitchen.tracking->recordPrint(request);
                if (!recorded)
                    warn(QStringLiteral("Could not record the KOT print: ") + recorded.error);
            }
            if (saved)
                KitchenOps::markStoredItemsSent(*this, orderNumber, sentIds);
            // A server order's statuses are stored under its id, the key by which the next firing
            // for that table reads them back; a local order uses its local number.
            const QString orderKey = serverId ? QString::number(*serverId) : orderNumber;
            if (local) {
                for (const qint64 id : std::as_const(sentIds)) {
                    const BoxStatus kept = local->saveKotItemStatus(orderKey, id);
                    if (!kept)
                        warn(QStringLiteral("Could not store the KOT status of item %1: %2")
                                 .arg(id)
                                 .arg(kept.error));
                }
            }
            if (const BoxStatus committed = together.commit(); !committed)
                warn(
                    QStringLiteral("Could not store what went to the kitchen: ") + committed.error);
        }
        emit checkoutStep(QStringLiteral("fire-after-cart-status"));
        // Sent after the block above has closed its transaction, so none is held open during the
        // network wait. A failure is just logged, because the KOTs are already printed.
        if (!offline && serverId && m_services.api && !sentIds.isEmpty()) {
            QJsonArray statuses;
            for (const qint64 id : std::as_const(sentIds))
                statuses.append(QJsonObject {
                    { QStringLiteral("item_id"), id }, { QStringLiteral("kitchen_status"), 1 } });
            auto updating = m_services.api->updateKitchenStatus(*serverId, statuses);
            const ApiOutcome<QJsonObject> updated = co_await std::move(updating);
            if (!self)
                co_return false;
            if (!updated)
                warn(QStringLiteral("Could not update the kitchen statuses: ") + updated.message);
        }
    }
    emit checkoutStep(QStringLiteral("fire-after-status"));

    // ---- finish ----
    const QString target = table.tableNumber.isEmpty()
        ? m_services.context->selectedService()
        : QStringLiteral("Table ") + table.tableNumber;
    // The cart must be cleared before the journal is dropped. In the other order, a restart in
    // between would find a full cart without a journal and fire the same lines again under new
    // numbers. In this order it finds an empty cart, and firingToResume drops the journal.
    m_services.cart->clearCart();
    if (m_kitchen.resetBinding)
        m_kitchen.resetBinding();
    KitchenOps::drop(prefs);
    const QString sent = QStringLiteral("Order %1 for %2 — %3 item(s) sent to kitchen")
                             .arg(orderNumber, target)
                             .arg(sentLines);
    // The firing counts as done even when some kitchens got no paper; the warning names them with
    // their line counts, for example "Bar (2 item(s))".
    if (notPrinted.isEmpty()) {
        AppSnackbar::instance().success(sent);
    } else {
        QStringList failed;
        for (auto it = notPrinted.begin(); it != notPrinted.end(); ++it)
            failed << QStringLiteral("%1 (%2 item(s))").arg(it.key()).arg(it.value());
        AppSnackbar::instance().warning(
            sent + QStringLiteral("; not printed: ") + failed.join(QStringLiteral(", ")));
    }
    co_return true;
}

// Reads the stored payload, sets the status on the items with the given ids and writes it back. It
// is called inside the caller's transaction, and its errors are logged and not passed on, so the
// other writes of that commit still go ahead.
void KitchenOps::markStoredItemsSent(
    PaymentController& c, const QString& orderNumber, const QSet<qint64>& ids)
{
    if (!c.m_ownedStore || ids.isEmpty())
        return;
    try {
        const auto found = c.m_ownedStore->getOfflineOrder(orderNumber);
        if (!found || !found->has_value())
            throw std::runtime_error("the order is not stored");
        QJsonObject payload = QJsonDocument::fromJson((*found)->orderPayload.toUtf8()).object();
        const QJsonValue stored = payload.value(QStringLiteral("items"));
        // The items may be stored as an array or as JSON text inside the payload; they are written
        // back in the form they were found in.
        const bool asText = stored.isString();
        QJsonArray items = asText ? QJsonDocument::fromJson(stored.toString().toUtf8()).array()
                                  : stored.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject item = items.at(i).toObject();
            // The id may be text or a number. A missing one reads as 0, which fireKotOnce never
            // puts into ids.
            if (ids.contains(item.value(QStringLiteral("item_id")).toVariant().toLongLong())) {
                item.insert(QStringLiteral("kitchen_status"), 1);
                items.replace(i, item);
            }
        }
        payload.insert(
            QStringLiteral("items"), asText ? QJsonValue(jsonText(items)) : QJsonValue(items));
        const BoxStatus kept = c.m_ownedStore->updateOrderPayload(
            orderNumber, QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
        if (!kept)
            throw std::runtime_error(kept.error.toStdString());
    } catch (const std::exception& e) {
        warn(QStringLiteral("Could not mark the stored items as sent: ")
            + QString::fromUtf8(e.what()));
    }
}

// Records the lines as what the order already holds, which addLinesToBoundOrderForKitchen later
// compares the cart with. With all set, the record starts empty, so entries without a line
// disappear; otherwise they stay.
void KitchenOps::enterCartLinesAsOriginal(
    PaymentController& c, const QList<KitchenCartLine>& lines, bool all)
{
    if (!c.m_kitchen.cart)
        return;
    QHash<QString, QJsonObject> originals
        = all ? QHash<QString, QJsonObject>() : c.m_kitchen.cart->originalItems();
    for (const KitchenCartLine& k : lines) {
        // An existing entry keeps its price and item id, and just the quantity changes: quantity 2
        // at price "5.00" becomes 3 at "5.00", even if the line's price is now different.
        QJsonObject entry = originals.value(k.itemKey);
        entry.insert(QStringLiteral("quantity"), k.line.quantity);
        if (!entry.contains(QStringLiteral("price")))
            entry.insert(
                QStringLiteral("price"), OrderPayloadBuilder::totalText(k.line.numericPrice));
        bool numeric = false;
        const qint64 id = k.line.id.trimmed().toLongLong(&numeric);
        if (!entry.contains(QStringLiteral("itemId")))
            entry.insert(
                QStringLiteral("itemId"), numeric ? QJsonValue(id) : QJsonValue(k.line.id));
        originals.insert(k.itemKey, entry);
    }
    c.m_kitchen.cart->setOriginalItems(originals);
}

// Decides whether a journal left by a restart is worth resuming. Without cart lines there is
// nothing to send, so the journal is dropped. Whether it fits the present lines is settled later,
// when fireKotOnce loads it by fingerprint.
bool KitchenOps::firingToResume(PaymentController& c)
{
    Preferences* prefs = c.m_services.preferences;
    if (!pending(prefs))
        return false;
    if (!c.m_services.cart || c.m_services.cart->isEmpty()) {
        drop(prefs);
        return false;
    }
    log(QStringLiteral(
        "A KOT firing was cut short by a restart - sending the rest to the kitchen"));
    return true;
}

// Settles the other interrupted work first, then resumes a firing if one is pending. It goes
// through handleFireKOT, so it cannot overlap a firing started by the user, and an exception from
// the firing ends in the log.
QCoro::Task<void> PaymentController::recoverInterruptedKitchenWork()
{
    KitchenOps::finishInterruptedDue(*this);
    if (!KitchenOps::firingToResume(*this))
        co_return;
    try {
        auto firing = handleFireKOT();
        co_await std::move(firing);
    } catch (const std::exception& e) {
        warn(QStringLiteral("Resuming the KOT firing failed: ") + QString::fromUtf8(e.what()));
    }
}
