/*
 * Works out everything numeric about the dashboard's two charts, so that the view only has to
 * place it. Each chart function converts its series to numbers, picks a grid step from the largest
 * one, builds the axis from that step and adds labels and tooltips. salesPath is called separately
 * and needs the same min and max that salesChart returned, or the curve will not sit on the grid.
 * The functions are static and keep no state; a chart without points returns only its empty flag.
 */
#include "DashboardCharts.h"

#include "MoneyRounding.h"

#include <QLocale>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDashboardSmoothness = 0.35;


// Each row keeps its point's index, so a label still finds its place once others are left out:
// seven labels with every at 2 give indexes 0, 2, 4 and 6. Points beyond the last label get none.
// The value of every must not be 0.
QVariantList dashboardLabelRows(const QStringList& labels, int points, int every, bool scrolling)
{
    QVariantList rows;
    for (int i = 0; i < points && i < labels.size(); ++i) {
        if (scrolling || i % every == 0)
            rows << QVariantMap { { QStringLiteral("index"), i }, { QStringLiteral("text"), labels.at(i) } };
    }
    return rows;
}

template <typename T>
QList<T> dashboardNumbers(const QVariantList& list)
{
    // An entry that does not convert becomes 0 rather than being dropped, which keeps the numbers
    // in step with the labels.
    QList<T> out;
    out.reserve(list.size());
    for (const QVariant& v : list)
        out << v.value<T>();
    return out;
}

QString dashboardPoint(const QPointF& p)
{
    // QString::number writes a dot as decimal sign in any locale, as SVG path data requires.
    return QString::number(p.x(), 'f', 2) + QLatin1Char(' ') + QString::number(p.y(), 'f', 2);
}
} // namespace

DashboardCharts* DashboardCharts::create(QQmlEngine*, QJSEngine*)
{
    // The QML engine takes ownership of the singleton, so it gets no parent here.
    return new DashboardCharts;
}

double DashboardCharts::salesStep(double maximum)
{
    // The NaN test is needed because NaN fails each comparison below and would end up with a step
    // of 10000.
    const double m = (std::isnan(maximum) || maximum <= 0) ? 100 : maximum;
    if (m <= 500)
        return 100;
    if (m <= 1000)
        return 200;
    if (m <= 5000)
        return 500;
    if (m <= 10000)
        return 1000;
    if (m <= 50000)
        return 5000;
    return 10000;
}

int DashboardCharts::orderStep(qint64 maximum)
{
    if (maximum <= 20)
        return 5;
    if (maximum <= 50)
        return 10;
    if (maximum <= 100)
        return 20;
    return 50;
}

int DashboardCharts::salesLabelEvery(const QStringList& labels)
{
    // A colon in the first label marks hours, as in "00:00", and shows every third one; anything
    // else counts as days.
    if (!labels.isEmpty() && labels.first().contains(QLatin1Char(':')))
        return 3;
    return labels.size() < 16 ? 2 : 5;
}

int DashboardCharts::orderLabelEvery(const QStringList& labels)
{
    return !labels.isEmpty() && labels.first().contains(QLatin1Char(':')) ? 3 : 2;
}

double DashboardCharts::chartWidth(int points, double cardWidth)
{
    // Ten points still fit the card; eleven scroll at 50 * 11 + 60 = 610, whatever the card's
    // width.
    return scrolls(points) ? double(kPointWidth * points + kScrollExtra) : cardWidth;
}

QString DashboardCharts::salesTooltip(const QString& label, double value, const QString& symbol)
{
    return label + QLatin1Char('\n') + symbol + QString::number(MoneyRounding::round(value), 'f', 2);
}

QString DashboardCharts::orderTooltip(qint64 count)
{
    return QStringLiteral("Orders : %1").arg(count);
}

QVariantMap DashboardCharts::salesChart(
    const QVariantList& series, const QStringList& labels, const QString& symbol, double cardWidth)
{
    const QList<double> values = dashboardNumbers<double>(series);
    const int n = int(values.size());
    if (n == 0)
        return { { QStringLiteral("empty"), true } };
    const double top = *std::max_element(values.begin(), values.end());
    const double low = *std::min_element(values.begin(), values.end());
    // The step follows the highest value only. With values from -120 to 430 it is 100, min becomes
    // -200 and max 500, which makes eight grid lines.
    const double step = salesStep(top);
    // The axis reaches the next step over the data, and below 0 only for
    // negative figures.
    const double min = low < 0 ? std::floor(low / step) * step : 0;
    double max = (std::isnan(top) || top <= 0) ? step : std::ceil(top / step) * step;
    if (max <= min)
        max = min + step;
    QVariantList axis;
    // The small allowance keeps the top line even if the added steps come out a hair above max.
    for (double v = min; v <= max + step / 1000; v += step)
        axis << QVariantMap { { QStringLiteral("value"), v },
            { QStringLiteral("text"), symbol + QString::number(qint64(std::trunc(v))) } };
    QStringList tips;
    // labels.value gives an empty text past the end of the list, so there is one tip per point
    // even with too few labels.
    for (int i = 0; i < n; ++i)
        tips << salesTooltip(labels.value(i), values.at(i), symbol);
    const bool scrolling = scrolls(n);
    return { { QStringLiteral("empty"), false }, { QStringLiteral("scrolls"), scrolling },
        { QStringLiteral("width"), chartWidth(n, cardWidth) }, { QStringLiteral("step"), step },
        { QStringLiteral("min"), min }, { QStringLiteral("max"), max }, { QStringLiteral("axis"), axis },
        { QStringLiteral("labels"), dashboardLabelRows(labels, n, salesLabelEvery(labels), scrolling) },
        { QStringLiteral("tips"), tips } };
}

QVariantMap DashboardCharts::orderChart(const QVariantList& series, const QStringList& labels, double cardWidth)
{
    const QList<qint64> counts = dashboardNumbers<qint64>(series);
    const int n = int(counts.size());
    if (n == 0)
        return { { QStringLiteral("empty"), true } };
    const qint64 top = *std::max_element(counts.begin(), counts.end());
    const int step = orderStep(top);
    // Every count 0: an axis of one step rather than of no height.
    const double axisTop = top > 0 ? orderAxisTop(top) : double(step);
    QVariantList axis;
    // The axis top is 1.2 times the largest count and need not fall on a grid line: 18 orders give
    // 21.6, with lines at 0, 5, 10, 15 and 20.
    for (int v = 0; v <= axisTop + 1e-9; v += step)
        axis << QVariantMap { { QStringLiteral("value"), v }, { QStringLiteral("text"), QString::number(v) } };
    QStringList tips;
    for (qint64 c : counts)
        tips << orderTooltip(c);
    const bool scrolling = scrolls(n);
    return { { QStringLiteral("empty"), false }, { QStringLiteral("scrolls"), scrolling },
        { QStringLiteral("width"), chartWidth(n, cardWidth) }, { QStringLiteral("step"), step },
        { QStringLiteral("top"), axisTop }, { QStringLiteral("axis"), axis },
        { QStringLiteral("labels"), dashboardLabelRows(labels, n, orderLabelEvery(labels), scrolling) },
        { QStringLiteral("tips"), tips } };
}

QString DashboardCharts::salesPath(const QVariantList& series, double min, double max, double width,
    double height, bool area, double fromX, double toX)
{
    const QList<double> values = dashboardNumbers<double>(series);
    const int n = int(values.size());
    // Past this test the divisions by max - min and, for two or more points, by n - 1 are sound.
    if (n == 0 || width <= 0 || height <= 0 || max <= min)
        return QString();
    const auto at = [&](int i) {
        // The spline asks for neighbours beyond both ends; clamping repeats the end point there. A
        // single point sits in the middle of the width.
        const int k = std::clamp(i, 0, n - 1);
        const double x = n == 1 ? width / 2 : width * k / (n - 1);
        return QPointF(x, height - (values.at(k) - min) / (max - min) * height);
    };
    int first = 0;
    int last = n - 1;
    if (n > 1) {
        const double dx = width / (n - 1);
        // With 21 points over 1000 pixels dx is 50, so a view from 220 to 480 draws points 3 to
        // 11. The lower bound on last keeps it from falling before first.
        first = std::clamp(int(std::floor(fromX / dx)) - 1, 0, n - 1);
        last = std::clamp(int(std::ceil(toX / dx)) + 1, first, n - 1);
    }
    QString path = QStringLiteral("M ") + dashboardPoint(at(first));
    // Neighbours come from the whole series, not just the drawn stretch, so the curve keeps its
    // shape while the view scrolls.
    for (int i = first; i < last; ++i) {
        // Control points along the neighbours' slope, as a cardinal spline.
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) * (kDashboardSmoothness / 2);
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) * (kDashboardSmoothness / 2);
        path += QStringLiteral(" C ") + dashboardPoint(c1) + QLatin1Char(' ') + dashboardPoint(c2)
            + QLatin1Char(' ') + dashboardPoint(at(i + 1));
    }
    // The fill closes under the first and last drawn points, not under the full width.
    if (area)
        path += QStringLiteral(" L ") + dashboardPoint(QPointF(at(last).x(), height)) + QStringLiteral(" L ")
            + dashboardPoint(QPointF(at(first).x(), height)) + QStringLiteral(" Z");
    return path;
}
