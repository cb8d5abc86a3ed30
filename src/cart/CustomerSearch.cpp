/*
 * Picks the customers a search matches and sorts them by name, leaving out those the caller's
 * isDefault test accepts.
 */
#include "CustomerSearch.h"

#include <algorithm>

QList<DeliveryCustomer> filterCustomers(const QList<DeliveryCustomer>& customers, const QString& search,
    const std::function<bool(const DeliveryCustomer&)>& isDefault)
{
    const QString needle = search.toLower();
    QList<DeliveryCustomer> shown;
    for (const DeliveryCustomer& c : customers) {
        if (isDefault(c))
            continue;
        // An empty search keeps everyone left; phones are compared with the lower-cased text.
        if (needle.isEmpty() || c.name.toLower().contains(needle) || c.phone.contains(needle))
            shown.append(c);
    }
    // QString's operator< compares UTF-16 code units: no locale rules.
    std::stable_sort(shown.begin(), shown.end(),
        [](const DeliveryCustomer& a, const DeliveryCustomer& b) { return a.name < b.name; });
    return shown;
}
