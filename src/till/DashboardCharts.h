#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// How the dashboard's sales line and order bars are laid out: axis steps,
// which bottom labels show, when a chart scrolls and how wide it is, the
// tooltips, and the curve through the sales points. The QML cards only
// place what these give.
class DashboardCharts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static DashboardCharts* create(QQmlEngine*, QJSEngine*);

    static constexpr int kScrollAbove = 10; // points
    static constexpr int kPointWidth = 50;
    static constexpr int kScrollExtra = 60;

    // Grid step of the sales axis by its top value (100 when not above 0).
    static double salesStep(double maximum);
    // Grid step of the order axis by the largest count.
    static int orderStep(qint64 maximum);
    static double orderAxisTop(qint64 maximum) { return 1.2 * double(maximum); }
    // Every k-th bottom label shows while the chart does not scroll.
    static int salesLabelEvery(const QStringList& labels);
    static int orderLabelEvery(const QStringList& labels);
    static bool scrolls(int points) { return points > kScrollAbove; }
    // Laid-out width: 50 per point and 60 more once it scrolls, else the card's.
    Q_INVOKABLE static double chartWidth(int points, double cardWidth);
    static QString salesTooltip(const QString& label, double value, const QString& symbol);
    static QString orderTooltip(qint64 count);

    // The series arrive as QVariantList: qmlcachegen of Qt 6.4 types a
    // QList<double> or QList<int> argument as one number, and QML compiled
    // to C++ then fails to pass the list.
    // {empty, scrolls, width, step, min, max, axis [{value, text}],
    //  labels [{index, text}] (the shown ones), tips [text]}.
    Q_INVOKABLE static QVariantMap salesChart(const QVariantList& values, const QStringList& labels,
        const QString& symbol, double cardWidth);
    // {empty, scrolls, width, step, top, axis [{value, text}], labels, tips}.
    Q_INVOKABLE static QVariantMap orderChart(
        const QVariantList& counts, const QStringList& labels, double cardWidth);
    // The curve through the points (x spread over the width, y from min at
    // the bottom to max at the top) as an SVG path; with area, closed along
    // the bottom for the fill under it. Only the stretch from fromX to toX
    // (and a point either side) is drawn: a year of days is 18,000 pixels
    // wide and stroking all of it on every scroll step costs frames.
    Q_INVOKABLE static QString salesPath(const QVariantList& values, double min, double max,
        double width, double height, bool area, double fromX = -1e9, double toX = 1e9);
};
