#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace labelprint {

// The choice of the expiry day picker: one day between the first and the
// last date, and the month the grid shows. The answer is the chosen day at
// local midnight. Months and days are counted from 1, as on a calendar.
class ExpiryDayPickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shownYear READ shownYear NOTIFY shownChanged)
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY shownChanged)
    // "April 2026".
    Q_PROPERTY(QString shownTitle READ shownTitle NOTIFY shownChanged)
    Q_PROPERTY(bool canShowPrevious READ canShowPrevious NOTIFY shownChanged)
    Q_PROPERTY(bool canShowNext READ canShowNext NOTIFY shownChanged)
    Q_PROPERTY(int chosenYear READ chosenYear NOTIFY choiceChanged)
    Q_PROPERTY(int chosenMonth READ chosenMonth NOTIFY choiceChanged)
    Q_PROPERTY(int chosenDay READ chosenDay NOTIFY choiceChanged)
    // "Tue, Apr 14, 2026".
    Q_PROPERTY(QString chosenText READ chosenText NOTIFY choiceChanged)
    // The six weeks of the shown month, Sunday first: each cell's year,
    // month, day, and whether it is in the month, selectable and chosen.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY cellsChanged)
public:
    explicit ExpiryDayPickerState(QObject* parent = nullptr);

    // Opens on the initial day; a day outside the range opens on the
    // range's nearest end, so the first answer is always selectable.
    Q_INVOKABLE void start(const QDateTime& initial, const QDateTime& first, const QDateTime& last);
    Q_INVOKABLE void showPrevious();
    Q_INVOKABLE void showNext();
    Q_INVOKABLE bool dayAllowed(int year, int month, int day) const;
    // A day outside the range is ignored.
    Q_INVOKABLE void chooseDay(int year, int month, int day);
    Q_INVOKABLE QDateTime result() const { return m_chosen.startOfDay(); }

    int shownYear() const { return m_shown.year(); }
    int shownMonth() const { return m_shown.month(); }
    QString shownTitle() const;
    bool canShowPrevious() const;
    bool canShowNext() const;
    int chosenYear() const { return m_chosen.year(); }
    int chosenMonth() const { return m_chosen.month(); }
    int chosenDay() const { return m_chosen.day(); }
    QString chosenText() const;
    QDate chosen() const { return m_chosen; }
    QVariantList cells() const;

signals:
    void shownChanged();
    void choiceChanged();
    void cellsChanged();

private:
    void show(QDate month);

    QDate m_first;
    QDate m_last;
    QDate m_chosen;
    // The first day of the month the grid shows.
    QDate m_shown;
};

} // namespace labelprint
