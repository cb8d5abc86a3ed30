/*
 * Gives a customer from the offline queue a negative id worked out from its key, and builds a
 * Customer from the queued entry.
 */
#include "PendingCustomer.h"

#include "JsonKinds.h"

#include <QHash>
#include <QJsonValue>

qint64 PendingCustomer::idForKey(const QString& key)
{
    static const QLatin1String prefix("cust_");
    const qsizetype at = key.indexOf(prefix);
    if (at >= 0) {
        bool whole = false;
        // The key "cust_1700000000000" gives -1700000000000. Trailing characters that are no
        // digits, or a time of 0, fall through to the hash.
        const qint64 time = key.mid(at + prefix.size()).toLongLong(&whole);
        if (whole && time != 0)
            return -qAbs(time);
    }
    // Kept below zero even for a hash of 0, and clear of the 64-bit minimum.
    const qint64 hash = qint64(qHash(key) & 0x3FFFFFFFFFFFFFFFull);
    return -(hash == 0 ? 1 : hash);
}

Customer PendingCustomer::fromEntry(const QVariantMap& entry)
{
    // A queued value may be of another kind than text, so it goes through textForm.
    const auto textOf = [&entry](const char* key) {
        return JsonKinds::textForm(QJsonValue::fromVariant(entry.value(QLatin1String(key))));
    };
    Customer c;
    c.id = idForKey(entry.value(QStringLiteral("_key")).toString());
    c.name = textOf("name").value_or(QStringLiteral("Unknown"));
    c.phone = textOf("phone");
    c.email = textOf("email");
    c.gstin = textOf("gstin");
    c.companyName = textOf("company_name");
    return c;
}
