#include "SellingLayout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kActionGap = 8;
constexpr double kGap = 10;
constexpr double kNewOrder = 48;

struct Candidate {
    bool compact;
    double needs; // least width left for the product search field
    double order;
};
constexpr Candidate kCandidates[] = { { false, 300, 220 }, { true, 260, 220 }, { true, 220, 170 } };

QList<double> numbers(const QVariantList& list)
{
    QList<double> out;
    out.reserve(list.size());
    for (const QVariant& v : list)
        out.append(v.toDouble());
    return out;
}
}

double SearchToolbarLayout::actionsWidth(const QList<double>& widths)
{
    if (widths.isEmpty())
        return 0;
    double sum = 0;
    for (double w : widths)
        sum += w;
    return sum + kActionGap * double(widths.size() - 1);
}

SearchToolbarPlan SearchToolbarLayout::plan(
    const QList<double>& compactWidths, const QList<double>& fullWidths, double available)
{
    for (const Candidate& c : kCandidates) {
        const QList<double>& widths = c.compact ? compactWidths : fullWidths;
        const double used = widths.isEmpty() ? 0 : actionsWidth(widths) + kGap;
        if (available - used - kGap - c.order - kGap - kNewOrder >= c.needs)
            return { c.compact, c.order, false };
    }
    const double used = fullWidths.isEmpty() ? 0 : actionsWidth(fullWidths) + kGap;
    return { used + kNewOrder > available, available >= 560 ? 220.0 : 170.0, true };
}

int ProductGridLayout::columns(double width, bool pictures, int saved)
{
    if (saved >= 1)
        return saved;
    int c = int(std::ceil(width / (pictures ? 265.0 : 220.0)));
    if (c < 3)
        c = 3;
    if (c > 3 && c % 2 == 1)
        ++c;
    return std::min(c, 8);
}

double ProductGridLayout::spacing(double width)
{
    return width >= 700 ? 8 : 6;
}

double ProductGridLayout::tileWidth(double width, int columns)
{
    const int c = std::max(columns, 1);
    const double s = spacing(width);
    return std::clamp((width - 2 * s - (c - 1) * s) / c, 60.0, 2000.0);
}

double ProductGridLayout::aspectRatio(double width, int columns, bool pictures)
{
    if (pictures) {
        const double tile = tileWidth(width, columns);
        return tile / (0.75 * tile + 112);
    }
    const double perColumn = width / std::max(columns, 1);
    if (perColumn < 150)
        return 0.9;
    return perColumn >= 220 ? 1.1 : 1.0;
}

QVariantMap SellingLayout::toolbarPlan(
    const QVariantList& compactWidths, const QVariantList& fullWidths, double available) const
{
    const SearchToolbarPlan p
        = SearchToolbarLayout::plan(numbers(compactWidths), numbers(fullWidths), available);
    return { { QStringLiteral("compact"), p.compact }, { QStringLiteral("orderWidth"), p.orderWidth },
        { QStringLiteral("twoRows"), p.twoRows } };
}
