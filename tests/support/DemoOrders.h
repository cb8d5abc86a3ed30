#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

class FakeBackOffice;

// The demo outlet's orders of yesterday and today: the listing with its
// filters and pages, and each order in full.
namespace DemoOrders {
void seed(FakeBackOffice& backOffice);
// A PIN login: the orders sent from now on are that staff member's.
void signedIn(const QJsonObject& staff);
// Whom the back office's session belongs to: {"id", "name", "phone"} of the
// last PIN login, the demo manager before any.
QJsonObject staff();

// An order the terminal sent to a table that is still open there: not
// completed, cancelled, rejected or returned.
struct Seated {
    qint64 tableId;
    int id;
    QString serial;
    double total;
    QDateTime placed;
    QString creatorName;
};
QList<Seated> seated();
// The orders the terminal sent to a table go to another: exchanged
// between the two (a swap), or all moved onto the second (a merge).
void exchangeTables(qint64 a, qint64 b);
void moveTable(qint64 from, qint64 to);
// One order as the order details read returns it; empty when unknown.
QJsonObject details(int id);
// Closed as delivered (status 13), as when the terminal closes it.
void close(int id);
}
