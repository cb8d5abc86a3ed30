#include "CustomerSearch.h"

#include <algorithm>

QList<Customer> filterCustomers(const QList<Customer>& customers, const QString& search,
    const std::function<bool(const Customer&)>& isDefault)
{
    const QString needle = search.toLower();
    QList<Customer> shown;
    for (const Customer& c : customers) {
        if (isDefault(c))
            continue;
        if (needle.isEmpty() || c.name.toLower().contains(needle) || c.phone.contains(needle))
            shown.append(c);
    }
    // QString's operator< compares UTF-16 code units: no locale rules.
    std::stable_sort(shown.begin(), shown.end(),
        [](const Customer& a, const Customer& b) { return a.name < b.name; });
    return shown;
}
