// The readers of the back office's lists: an entry that cannot be read is
// skipped and logged, the rest of the list is kept in its order.
#include "ApiService.h"
#include "AppointmentModel.h"
#include "Category.h"
#include "CustomersController.h"
#include "DiningSectionResponse.h"
#include "InventoryRecords.h"
#include "LoginController.h"
#include "TableResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Each value picks one list reader. keptIds needs a case and junkRowsAreSkipped_data a row for
// each value; one without a case yields an empty list.
enum class Reader { Categories, Customers, Tables, DiningSections, Employees, OfflineRoster, Bookings, Inventory };

// Rows only need an id that a QVariant can turn into text, so the number 1 comes out as "1"
// whatever integer type holds it. The order of the rows is kept, which lets the test check the
// order too.
template <class T> QStringList idsOf(const QList<T>& rows)
{
    QStringList ids;
    for (const T& row : rows)
        ids << QVariant::fromValue(row.id).toString();
    return ids;
}

// The ids of the rows the terminal keeps, each list read as its call reads it.
QStringList keptIds(Reader reader, const QJsonArray& rows)
{
    const QJsonObject answer { { "data", rows } };
    switch (reader) {
    case Reader::Categories:
        return idsOf(ApiService::_readCategoryRows(rows));
    case Reader::Customers: {
        QStringList ids;
        // The id sits one level down in row.customer, so idsOf does not fit. A list refused as a
        // whole becomes an empty one and fails the comparison, instead of an empty optional being
        // read.
        for (const auto& row : CustomersController::readCustomerList(rows).value_or(QList<CustomersController::ListedCustomer> {}))
            ids << QString::number(row.customer.id);
        return ids;
    }
    case Reader::Tables:
        return idsOf(TableResponse::fromJson(answer).value_or(TableResponse {}).data);
    case Reader::DiningSections:
        return idsOf(DiningSectionResponse::fromJson(answer).value_or(DiningSectionResponse {}).data);
    case Reader::Employees:
        return idsOf(LoginController::readEmployees(rows));
    case Reader::OfflineRoster:
        return idsOf(LoginController::offlineEmployees({}, rows.toVariantList()));
    // This reader starts from an HTTP answer, so the rows are serialised into a body with status
    // 200. The call name passed in is the one the bookings row expects in its log tag.
    case Reader::Bookings: {
        HttpAnswer http;
        http.status = 200;
        http.body = QJsonDocument(answer).toJson();
        return idsOf(ApiService::_bookingsResponse(http, "fetchAppointments").value.value_or(QList<AppointmentModel> {}));
    }
    case Reader::Inventory:
        return idsOf(InventoryResponse::fromJson(answer).data);
    }
    return {};
}
}

// Allows Reader as a test data column; the macro must stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Reader)

class TestListReaders : public QObject {
    Q_OBJECT

private slots:
    // Null, text, a number and a record with one value of the wrong kind
    // among two good rows: the good rows stay, each bad one is logged.
    void junkRowsAreSkipped_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QJsonObject>("good");
        QTest::addColumn<QString>("badKey");
        QTest::addColumn<QJsonValue>("badValue");
        QTest::addColumn<QString>("tag");
        QTest::newRow("categories") << Reader::Categories << QJsonObject { { "name", "Soups" } } << "name"
                                    << QJsonValue(5) << "[ApiService] [fetchCategories]";
        QTest::newRow("customers") << Reader::Customers << QJsonObject { { "name", "Asha" } } << "id"
                                   << QJsonValue("7") << "[CustomersController]";
        QTest::newRow("tables") << Reader::Tables << QJsonObject { { "name", "T1" } } << "id" << QJsonValue("x")
                                << "[ApiService] [getTableList]";
        QTest::newRow("dining sections") << Reader::DiningSections << QJsonObject { { "name", "Patio" } }
                                         << "name" << QJsonValue(5) << "[ApiService] [getDiningSections]";
        QTest::newRow("employees") << Reader::Employees << QJsonObject { { "name", "Ravi" }, { "status", 5 } }
                                   << "status" << QJsonValue("active") << "[LoginController]";
        // The good rows here have no status at all, so a missing status must not cost a row while
        // a text one does.
        QTest::newRow("stored roster") << Reader::OfflineRoster << QJsonObject { { "name", "Ravi" } } << "status"
                                       << QJsonValue("active") << "[LoginController]";
        QTest::newRow("bookings") << Reader::Bookings << QJsonObject { { "customer_name", "Mira" } }
                                  << "customer_name" << QJsonValue(5) << "[ApiService] [fetchAppointments]";
        QTest::newRow("inventory") << Reader::Inventory << QJsonObject { { "name", "Milk" } } << "id"
                                   << QJsonValue("7") << "[fetchInventoryItems]";
    }
    void junkRowsAreSkipped()
    {
        QFETCH(Reader, reader);
        QFETCH(QJsonObject, good);
        QFETCH(QString, badKey);
        QFETCH(QJsonValue, badValue);
        QFETCH(QString, tag);
        QJsonObject first = good;
        first.insert("id", 1);
        QJsonObject second = good;
        second.insert("id", 2);
        QJsonObject bad = good;
        bad.insert("id", 3);
        // Replaces the value if the key is already there: for customers the id 3 becomes the text
        // "7", while for categories the id 3 stays and the name turns into 5.
        bad.insert(badKey, badValue);
        // The index of an entry shows up in its warning, here 1 to 4. A good row stands last, so a
        // reader that stops at the first bad entry loses id 2.
        const QJsonArray rows { first, QJsonValue::Null, "text", 7, bad, second };
        // Unescaped, the brackets of the tag would be read as character classes.
        const QString skipped = QRegularExpression::escape(tag + " Skipping unreadable entry ");
        for (const auto& [entry, why] : { std::pair { 1, "expected a map, got null" },
                 { 2, "expected a map, got text" }, { 3, "expected a map, got an integer" } })
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^%1\"data\\[%2\\]\": %3$")
                                                                      .arg(skipped)
                                                                      .arg(entry)
                                                                      .arg(why)));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^%1\"data\\[4\\]\": .*%2").arg(skipped, badKey)));
        // Both employee readers log a second warning for the bad record, which the catch-all below
        // would otherwise count as a failure.
        if (reader == Reader::Employees || reader == Reader::OfflineRoster)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error parsing employee: "));
        // Warnings announced above are matched first, so this fails the row on any further one; an
        // announced warning that does not come fails it as well.
        QTest::failOnWarning(QRegularExpression("."));
        QCOMPARE(keptIds(reader, rows), (QStringList { "1", "2" }));
    }
};

QTEST_GUILESS_MAIN(TestListReaders)
#include "tst_list_readers.moc"
