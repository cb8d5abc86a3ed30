#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class FakeBackOffice;

// The demo outlet's items report: the menu's own items with believable
// sales for any range (their categories, veg and non-veg, the twelve best
// sellers), narrowed by a name search as the back office does, and small
// PDF and Excel files of the report.
namespace DemoItemsReport {
// categories: the menu's category rows ({id, name}); items: its item rows
// ({id, name, item_category_id, item_type}).
void seed(FakeBackOffice& backOffice, const QJsonArray& categories, const QJsonArray& items);
// The answer's data for items whose name contains the search (any case).
QJsonObject report(const QJsonArray& categories, const QJsonArray& items, const QString& search = {});
QByteArray pdf();
QByteArray xlsx();
}
