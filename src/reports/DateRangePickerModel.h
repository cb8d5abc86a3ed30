#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The date-range picker's state while it is shown: the month on show, the
// chosen ends, the 42 day cells and the status line. A range is handed over
// as soon as it is complete: a preset, or the second of two day taps.
class DateRangePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(bool awaitingEndDate READ awaitingEndDate NOTIFY changed)
    Q_PROPERTY(QStringList weekDays READ weekDays CONSTANT)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    explicit DateRangePickerModel(QObject* parent = nullptr);

    // Starts a showing: the caller's range (an invalid start means none)
    // and the current month by the clock, whatever the range.
    Q_INVOKABLE void open(const QDateTime& start, const QDateTime& end);
    Q_INVOKABLE void openEmpty();
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    // A day cell (0..41); blank cells do nothing.
    Q_INVOKABLE void tapCell(int index);
    // "today", "yesterday", "last7", "last30" or "thisMonth".
    Q_INVOKABLE void selectPreset(const QString& key);

    QString monthTitle() const;
    QString statusText() const;
    QVariantList cells() const;
    bool awaitingEndDate() const { return m_awaitingEndDate; }
    QStringList weekDays() const;
    QVariantList presets() const;

    std::optional<QDateTime> startDate() const { return m_start; }
    std::optional<QDateTime> endDate() const { return m_end; }
    QDate currentMonth() const { return m_currentMonth; }
    // The day a cell shows: 0 for a blank one.
    int dayOfCell(int index) const;

    static QString dateText(const QDateTime& time); // 5/3/2025

signals:
    void changed();
    void rangeSelected(const QDateTime& start, const QDateTime& end);

private:
    void selectPresetRange(const QDateTime& start, const QDateTime& end);

    std::optional<QDateTime> m_start;
    std::optional<QDateTime> m_end;
    QDate m_currentMonth;
    bool m_awaitingEndDate = false;
};
