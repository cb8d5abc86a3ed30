#pragma once

#include <QJsonArray>
#include <QJsonObject>

class FakeBackOffice;

// The demo outlet's stocked items: page 1 of branch 1 holds ten items, three
// of them below their minimum (minimums written as text, as the back office
// does). Any other branch has none.
namespace DemoStock {
void seed(FakeBackOffice& backOffice);
// One item as the back office sends it; rows are the stock rows' values.
QJsonObject item(int id, const QString& name, const QString& minimum, const QJsonArray& rows,
    const QString& category = QString());
// One page of the paginated list around the items.
QJsonObject page(const QJsonArray& items, int total, int page = 1, int perPage = 10);
}
