#pragma once

#include "KitchenServices.h"
#include "PaymentController.h"
#include "PrintTrackingService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

class Preferences;

// The kitchen, due and online operations' helpers with access to the
// payment controller's internals.
class KitchenOps {
public:
    // The journal of the firing in progress.
    struct Journal {
        QString fingerprint; // the KOT items it was made for
        QString key;
        QString orderNumber;
        std::optional<qint64> serverId;
        bool savedLocally = false;
        QJsonObject assignment; // KotAssignment::toMap
        QJsonObject attempts; // KOT number -> prints tried
        QJsonArray done; // KOT numbers whose print came back
        // Prints tried before this run, once this run's tried marks are set.
        std::optional<QHash<QString, int>> triedBefore;

        bool hasOrder() const { return !orderNumber.isEmpty(); }
    };

    // The journal lives in the box store; prefs is where an older version
    // kept it, moved in on first use.
    static Box* journalBox(Preferences* prefs);
    static Journal load(Preferences* prefs, const QString& fingerprint);
    static BoxStatus store(Preferences* prefs, const Journal& j);
    static void drop(Preferences* prefs);
    static bool pending(Preferences* prefs);
    // Marks every KOT of the groups not yet printed as tried once more.
    static void markTried(Journal& j, const QVariantList& groups);
    static QList<KitchenCartLine> lines(const PaymentController& c);
    // A value's text as a variant gives it; empty for null and absent.
    static QString text(const QJsonValue& value)
    {
        return value.isUndefined() || value.isNull() ? QString() : value.toVariant().toString();
    }
    // The print records of the KOTs printed are handed back in records, for
    // the firing's one write after printing.
    static QCoro::Task<QSet<QString>> printKitchenGroups(PaymentController& c,
        QJsonObject orderData, QJsonObject payload, QString orderNumber,
        std::optional<qint64> serverId, QVariantList groups, Journal& journal,
        QList<PrintRecordRequest>* records);
    // "kitchen_status" 1 on the stored order's items that went out.
    static void markStoredItemsSent(
        PaymentController& c, const QString& orderNumber, const QSet<qint64>& ids);
    // The lines among the loaded order's lines (all of them, or added to the known ones).
    static void enterCartLinesAsOriginal(
        PaymentController& c, const QList<KitchenCartLine>& lines, bool all);
    // New and increased lines sent to a bound order; false (error shown) when refused.
    static QCoro::Task<bool> addLinesToBoundOrderForKitchen(
        PaymentController& c, qint64 orderId, QList<KitchenCartLine> lines);
    // The bound order's new lines (on every service) and an accepted dine-in
    // order's discount sent first; false (error shown) when refused.
    static QCoro::Task<bool> syncBoundOrderItems(PaymentController& c, qint64 orderId, bool paid);
    static bool newLinesOfBoundOrder(const PaymentController& c);
    // The bound order is the last order: its number, id and token, the
    // receipt snapshot, the collected total and the cart cleared.
    static QCoro::Task<bool> finishOnBoundOrder(
        PaymentController& c, TableBinding table, qint64 orderId);
    // A firing journal is left and its cart is still there.
    static bool firingToResume(PaymentController& c);
    // An offline due whose order is stored is added to the customer once.
    static void finishInterruptedDue(PaymentController& c);
    // Adds the due to the selected customer's cached row, once per order.
    static void recordOfflineDueForCustomer(PaymentController& c, double amount,
        const SelectedCustomer& customer, const QString& orderNumber);
};
