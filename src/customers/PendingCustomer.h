#pragma once

#include "Customer.h"

#include <QVariantMap>

// A customer created offline, as the pending-customer queue holds it (its
// key under "_key", "cust_" and the creation time in epoch ms): listed with
// the negated time as its id, or a negative hash of the key when that is
// no number. Ids below zero always mean not yet on the back office.
namespace PendingCustomer {
qint64 idForKey(const QString& key);
Customer fromEntry(const QVariantMap& entry);
}
