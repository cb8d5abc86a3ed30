#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

class FakeBackOffice;

// The People page of the demo outlet: three customer tags ("Regular" given
// automatically), tag saving, customer deletion and each customer's details,
// all over the outlet's one customer list.
namespace DemoPeople {
// The catalogue's tag with this id (1 Gold member, 2 Regular, 3 Allergy: nuts).
QJsonObject tag(int id);
void seed(FakeBackOffice& backOffice, std::shared_ptr<QJsonArray> customers);
}
