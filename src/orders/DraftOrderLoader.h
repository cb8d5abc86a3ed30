#pragma once

#include "Order.h"
#include "OrderDetails.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What the draft loader reads of an order, from a list row or from the
// order page's order.
struct DraftOrderInput {
    std::optional<qint64> id;
    QString serialNo;
    std::optional<qint64> orderType;
    int paymentStatus = 0;
    int status = 0;
    QString statusName;
    QString tableNumber;
    QString tableValue;
    QString isOccupied = QStringLiteral("false");
    QString shownNumber; // the number the notice names

    static DraftOrderInput fromRow(const Order& row);
    static DraftOrderInput fromDetails(const OrderDetails& order);
};

// Turns a held draft back into the terminal's one cart: the service of its
// order type, the table binding pointed at it, the cart loaded, then the
// selling screen. A load that fails puts the service and the binding back
// as they were, so a later Hold cannot overwrite the draft with other lines.
class DraftOrderLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the orders screens")
    // The list's modal progress while a load runs.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    static constexpr qint64 kNavigateDelayMs = 150;
    static constexpr qint64 kLoadedNoticeMs = 5000;
    static constexpr qint64 kErrorNoticeMs = 3000;
    static constexpr qint64 kNoOrderNoticeMs = 2000;

    // Replaces the whole navigation stack with the route.
    using ReplaceAll = std::function<void(const QString& route)>;

    explicit DraftOrderLoader(ReplaceAll replaceAll, QObject* parent = nullptr);

    bool loading() const { return m_loading; }

    // "Continue Draft Order" of a list row; true when the cart holds it.
    QCoro::Task<bool> loadFromList(Order row);
    // "Continue Order" of the order page, over its selected order (none:
    // the "No order details available" notice and nothing else).
    QCoro::Task<bool> continueFromPage(std::optional<OrderDetails> order);

    // The service of an order type; unknown types are taken away.
    static QString serviceFor(std::optional<qint64> orderType);
    static QString loadedMessage(const QString& number, qsizetype lines);

signals:
    void loadingChanged();

private:
    enum class Entry { List, Page };
    QCoro::Task<bool> load(DraftOrderInput input, Entry entry);
    void setLoading(bool loading);

    ReplaceAll m_replaceAll;
    bool m_loading = false;
};
