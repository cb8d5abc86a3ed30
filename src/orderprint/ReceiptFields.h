#pragma once

#include <QVariantMap>

#include <functional>
#include <optional>

// The logged-in staff member as print tracking records it.
struct PrintingUser {
    QString name;
    std::optional<qint64> id;
};

// Fields of the order print map that bills and KOTs share.
namespace ReceiptFields {

// Who is logged in; unset while no staff login controller is registered.
using UserSource = std::function<std::optional<PrintingUser>()>;

// A copy with "device_id", "branch_id", "user_name" and "user_id" filled
// where absent (or null), for print tracking.
QVariantMap enrichForTracking(const QVariantMap& order, const UserSource& user = {});
// The bill's copy: the order's and every item's cooking instructions blanked.
QVariantMap forBill(const QVariantMap& data);

} // namespace ReceiptFields
