// The customer sheet's list per keystroke: filter and sort of 10,000
// customers, as the search text grows one character at a time.
#include "CustomerSearch.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

// Times filterCustomers over one fixed list for each prefix of a typed name, from the empty search
// to the full text. Every prefix is searched 20 times over the whole list, and the printed time is
// the mean, so 40 ms for the 20 rounds prints as 2.00 ms.
int main()
{
    // The fixed seed gives the same customers on every run, which keeps the match counts and times
    // comparable.
    QRandomGenerator random(42);
    const QStringList first = { "Asha", "Bilal", "Chen", "Deepa", "Emma", "Farid", "Grace", "Hiro",
        "Ishaan", "Julia", "Kiran", "Liam", "Meera", "Noah", "Olga", "Priya", "Ravi", "Sara" };
    const QStringList last = { "Rao", "Khan", "Li", "Smith", "Kumar", "Brown", "Sato", "Patel",
        "Jones", "Nair", "Garcia", "Iyer" };
    QList<DeliveryCustomer> customers;
    // Generated ids start at 10, so isDefault matches this one entry alone.
    customers.append({ 2, "Walk-in Customer", "" });
    for (int i = 0; i < 10000; ++i)
        customers.append({ i + 10,
            first.at(random.bounded(first.size())) + ' ' + last.at(random.bounded(last.size())),
            QStringLiteral("9%1").arg(random.bounded(100000000, 999999999)) });
    const auto isDefault = [](const DeliveryCustomer& c) { return c.id == 2; };

    QTextStream out(stdout);
    const QString typed = QStringLiteral("ravi k");
    constexpr int rounds = 20;
    for (int n = 0; n <= typed.size(); ++n) {
        const QString search = typed.left(n);
        QElapsedTimer timer;
        timer.start();
        qsizetype shown = 0;
        for (int r = 0; r < rounds; ++r)
            shown = filterCustomers(customers, search, isDefault).size();
        out << QStringLiteral("search \"%1\": %2 shown, %3 ms per keystroke\n")
                   .arg(search)
                   .arg(shown)
                   .arg(double(timer.nsecsElapsed()) / rounds / 1e6, 0, 'f', 2);
    }
    return 0;
}
