// The customer register's loads of 10,000 customers: online (the answer
// read, walk-in records filtered, sorted by name, the cache replaced) from a
// loopback back office, and offline (the cache read back). Prints the median
// of the runs and the longest stall of the GUI thread during a load. Then the
// People table over the same customers: the search and the page the table
// shows, per keystroke, and a page step; and the customer picker's filter
// and sort of the held list per keystroke.
#include "ApiService.h"
#include "CustomerSelectionController.h"
#include "CustomersController.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "MedianMs.h"
#include "ServiceRegistry.h"
#include "UserListController.h"
#include "SignedOutTerminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace {
QJsonArray customers(int count)
{
    QRandomGenerator random(42);
    const QStringList first = { "Asha", "bilal", "Chen", "Deepa", "Emma", "farid", "Grace", "Hiro",
        "Ishaan", "Julia", "Kiran", "Liam", "Meera", "Noah", "Olga", "Priya", "Ravi", "Sara" };
    const QStringList last = { "Rao", "Khan", "Li", "Smith", "Kumar", "Brown", "Sato", "Patel",
        "Jones", "Nair", "Garcia", "Iyer" };
    QJsonArray out;
    out.append(QJsonObject { { "id", 1 }, { "name", "Walk-in Customer" }, { "username", "default-customer" } });
    for (int i = 0; i < count; ++i) {
        const QString name = first.at(random.bounded(first.size())) + ' ' + last.at(random.bounded(last.size()));
        QJsonObject c { { "id", i + 10 }, { "name", name }, { "username", name.toLower().replace(' ', '.') },
            { "email", name.toLower().replace(' ', '.') + "@mail.example" }, { "branch_id", 1 },
            { "phone", QStringLiteral("9%1").arg(random.bounded(100000000, 999999999)) }, { "status", 5 },
            { "image", QJsonValue::Null }, { "country_code", "+91" }, { "messages", 0 },
            { "customer_insights", QJsonObject { { "is_new_customer", i % 7 == 0 }, { "is_vip_customer", i % 50 == 0 } } },
            { "tags", i % 10 == 0 ? QJsonArray { QJsonObject { { "id", 1 }, { "name", "Regular" }, { "color", "#2563eb" } } }
                                  : QJsonArray {} } };
        out.append(c);
    }
    return out;
}

// The longest gap between two turns of the event loop while work runs.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        return m_longest / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    SignedOutTerminal terminal;
    FakeBackOffice office;
    office.listen();
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
    ApiService::setStaffTokenLookup([] { return std::optional<QString>("bench-token"); });
    constexpr int count = 10000;
    office.on("GET", "/admin/pos/customers", FakeResponse::json({ { "data", customers(count) } }));
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* database = registry.put(new DatabaseService);
    database->initialize();
    ApiService api;
    CustomersController register_(&api);
    StallProbe probe;
    constexpr int runs = 7;
    // The shares of a load: the answer over loopback and its decoding, the
    // register's own reading and sorting, and the box store's write and read.
    QJsonArray answer;
    const double fetch = medianMs(runs, [&] { answer = QCoro::waitFor(api.fetchUsersList()).data->toArray(); });
    const double read = medianMs(runs, [&] {
        QList<Customer> sorted;
        for (const QJsonValue& v : answer)
            sorted.append(Customer::read(v.toObject()));
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const Customer& a, const Customer& b) { return a.name < b.name; });
    });
    const QVariantList rows = answer.toVariantList();
    const double write = medianMs(runs, [&] { database->saveCustomers(rows); });
    const double cached = medianMs(runs, [&] { database->getCachedCustomers(); });
    out << QStringLiteral("shares: answer %1 ms, read and sort %2 ms, cache write %3 ms, cache read %4 ms\n")
               .arg(fetch, 0, 'f', 1).arg(read, 0, 'f', 1).arg(write, 0, 'f', 1).arg(cached, 0, 'f', 1);

    double onlineStall = 0;
    const double online = medianMs(runs, [&] {
        probe.start();
        QCoro::waitFor(register_.fetchCustomers());
        onlineStall = std::max(onlineStall, probe.stopMs());
    });
    out << QStringLiteral("online load: %1 listed, %2 cached, median %3 ms, longest stall %4 ms\n")
               .arg(register_.customerCount())
               .arg(database->getCachedCustomers()->size())
               .arg(online, 0, 'f', 1)
               .arg(onlineStall, 0, 'f', 1);

    // The People table: each keystroke of the search refilters every row and
    // builds the shown page's rows for the screen; mean of the rounds.
    {
        UserListController table(&api);
        QCoro::waitFor(table.fetchUsersList());
        const QString typed = QStringLiteral("ravi k");
        constexpr int rounds = 20;
        QList<qint64> spent(typed.size() + 1, 0);
        QList<int> matches(typed.size() + 1, 0);
        // Each round starts from the full text, as clearing the field does.
        table.filterUsers(typed);
        for (int r = 0; r < rounds; ++r) {
            for (int n = 0; n <= typed.size(); ++n) {
                QElapsedTimer timer;
                timer.start();
                table.filterUsers(typed.left(n));
                const QVariantList page = table.pageRows();
                spent[n] += timer.nsecsElapsed();
                matches[n] = table.totalItems();
                Q_ASSERT(page.size() <= table.rowsPerPage());
            }
        }
        for (int n = 0; n <= typed.size(); ++n)
            out << QStringLiteral("people table search \"%1\": %2 rows, %3 ms per keystroke\n")
                       .arg(typed.left(n))
                       .arg(matches[n])
                       .arg(double(spent[n]) / rounds / 1e6, 0, 'f', 3);
        table.filterUsers(QString());
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < rounds; ++r) {
            table.goToPage(r % 2 ? 1 : 2);
            table.pageRows();
        }
        out << QStringLiteral("people table page step over %1 rows: %2 ms\n")
                   .arg(table.totalItems())
                   .arg(double(timer.nsecsElapsed()) / rounds / 1e6, 0, 'f', 3);
    }

    auto* network = registry.put(offlineProbes());
    QCoro::waitFor(network->recheckNow());
    double offlineStall = 0;
    const double offline = medianMs(runs, [&] {
        probe.start();
        QCoro::waitFor(register_.fetchCustomers());
        offlineStall = std::max(offlineStall, probe.stopMs());
    });
    out << QStringLiteral("offline reload: %1 listed, median %2 ms, longest stall %3 ms\n")
               .arg(register_.customerCount())
               .arg(offline, 0, 'f', 1)
               .arg(offlineStall, 0, 'f', 1);

    // The picker panel's grid per keystroke: filter and sort of the held
    // list, names lower-cased once through the name-key cache.
    const QList<Customer> held = register_.customers();
    const QString typed = QStringLiteral("ravi k");
    for (qsizetype n = 0; n <= typed.size(); ++n) {
        const QString query = typed.left(n);
        qsizetype shown = 0;
        const double perKey = medianMs(runs * 3, [&] {
            shown = CustomerSelectionController::filterAndSort(held, query, 1).size();
        });
        out << QStringLiteral("picker search \"%1\": %2 shown, median %3 ms per keystroke\n")
                   .arg(query)
                   .arg(shown)
                   .arg(perKey, 0, 'f', 2);
    }
    database->closeDatabase();
    registry.reset();
    return 0;
}
