#pragma once

#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The six weeks a month picker shows, laid out as Qt's MonthGrid lays them:
// the locale's first weekday first, and always a few days of the month
// before, so the 1st never opens the grid.
class MonthDays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // From 0 for January, as JavaScript dates and MonthGrid count.
    Q_PROPERTY(int month READ month WRITE setMonth NOTIFY changed)
    Q_PROPERTY(int year READ year WRITE setYear NOTIFY changed)
    // 42 cells: date, year, month (from 0), day, and inMonth.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    // The month's stand-alone name and the year, "March 2025".
    Q_PROPERTY(QString title READ title NOTIFY changed)
public:
    explicit MonthDays(QObject* parent = nullptr);

    int month() const { return m_first.month() - 1; }
    void setMonth(int month);
    int year() const { return m_first.year(); }
    void setYear(int year);
    QVariantList cells() const;
    QString title() const;

signals:
    void changed();

private:
    void show(int year, int month);

    QDate m_first;
};
