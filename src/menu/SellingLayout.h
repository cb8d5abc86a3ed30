#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// How the toolbar above the products is laid out at a given width.
struct SearchToolbarPlan {
    bool compact = false; // actions icon-only
    double orderWidth = 220; // the order search box
    bool twoRows = false; // the search fields on a row of their own
    bool operator==(const SearchToolbarPlan&) const = default;
};

struct SearchToolbarLayout {
    // available is the toolbar's width inside its side margins; the widths
    // are the actions' icon-only and labelled widths, in toolbar order.
    static SearchToolbarPlan plan(
        const QList<double>& compactWidths, const QList<double>& fullWidths, double available);
    static double actionsWidth(const QList<double>& widths);
};

// The products grid's columns, spacing and tile shape for a width.
struct ProductGridLayout {
    // saved: the device's items per row; 0 or less means automatic.
    static int columns(double width, bool pictures, int saved);
    static double spacing(double width);
    static double tileWidth(double width, int columns);
    // Width to height.
    static double aspectRatio(double width, int columns, bool pictures);
};

// The layout rules as QML reads them.
class SellingLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {compact, orderWidth, twoRows}
    Q_INVOKABLE QVariantMap toolbarPlan(
        const QVariantList& compactWidths, const QVariantList& fullWidths, double available) const;
    Q_INVOKABLE int gridColumns(double width, bool pictures, int saved) const
    {
        return ProductGridLayout::columns(width, pictures, saved);
    }
    Q_INVOKABLE double gridSpacing(double width) const { return ProductGridLayout::spacing(width); }
    Q_INVOKABLE double tileWidth(double width, int columns) const
    {
        return ProductGridLayout::tileWidth(width, columns);
    }
    Q_INVOKABLE double tileAspect(double width, int columns, bool pictures) const
    {
        return ProductGridLayout::aspectRatio(width, columns, pictures);
    }
};
