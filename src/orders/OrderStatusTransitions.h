#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// The one table of the statuses an order may move to next, by its status
// and order type, in the order they are offered.
namespace OrderStatusTransitions {

struct Option {
    int value;
    QString label;
    bool operator==(const Option&) const = default;
};

// The status's label; "Unknown" for a code the table does not name.
QString labelFor(int status);
// Delivered, Canceled, Rejected, Returned and Out of Stock.
bool isTerminalStatus(int status);
// Empty for terminal statuses and codes without a row. deliveryMode is the
// company setting; "self_managed" adds Rider Assigned to delivery orders.
QList<Option> getNextStatuses(int status, std::optional<qint64> orderType, const QString& deliveryMode);
// The same with the live delivery mode.
QList<Option> getNextStatuses(int status, std::optional<qint64> orderType);
// Each option as {"value", "label"}.
QVariantList toVariantList(const QList<Option>& options);

} // namespace OrderStatusTransitions
