#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

class DatabaseService;

// The customer boxes as the customer screens read them: without a store, or
// when a box is unreadable, nothing, with the reason logged after `warning`.
namespace CustomerBoxes {
DatabaseService* store();
std::optional<QVariantList> cached(const QString& warning);
std::optional<QVariantList> pending(const QString& warning);
}
