#pragma once

#include <QColor>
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

    // The items report's category bars. rows: [{name, quantity}] →
    // {top, interval, axis [{value, text}], bars [{name, label, quantity, valueText}]}.
    Q_INVOKABLE static QVariantMap categoryChart(const QVariantList& rows);
    // The veg/non-veg ring: {empty, totalText, slices [{name, quantity,
    // share, colour, quantityText, itemsText}]}, vegetarian first.
    Q_INVOKABLE static QVariantMap vegNonVegChart(
        double vegQuantity, qint64 vegItems, double nonVegQuantity, qint64 nonVegItems);
    // Best sellers' badges: gold, silver (lighter in the dark theme),
    // bronze, then the accent.
    Q_INVOKABLE static QColor rankColour(int index, bool dark);
    // An item type's mark: green for veg, red for non-veg, grey otherwise.
    Q_INVOKABLE static QColor typeMarkColour(qint64 itemType);
};
