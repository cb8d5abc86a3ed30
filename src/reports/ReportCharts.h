#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What the chart screens draw, made ready from their rows by the chart
// rules: slices with their colours and shares, bars with their labels and
// the value axis.
class ReportCharts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static ReportCharts* create(QQmlEngine*, QJSEngine*);

    // rows: [{name, amount, count}] →
    // [{name, amount, share, colour, countText, amountText}].
    Q_INVOKABLE static QVariantList pieSlices(const QVariantList& rows);
    // rows: [{name, amount}] → {top, interval, axis [{value, text}],
    // bars [{name, label, amount, amountText}]}; texts after the symbol.
    Q_INVOKABLE static QVariantMap barChart(const QVariantList& rows, const QString& symbol);
};
