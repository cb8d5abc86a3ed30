// The selling screen's products grid with 1,000 cards offscreen: the grid
// built to its first frame, one scroll step, and every shown card rebuilt
// by one local stock raise; console lines written during a rebuild are
// counted (none expected: the device mode is read once per screen).

#include "ProductListModel.h"
#include "MedianMs.h"
#include "QmlScreenHarness.h"
#include "SellingScreenController.h"
#include "SellingServicesFake.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>

#include <algorithm>
#include <cstdio>

namespace {
// Both required properties must be passed on loading, or the grid cannot be created. With a cache
// buffer of 0 no cards are kept ready outside the view, so at 1400 by 900 about 1400 / 228 = 6
// columns by 900 / 300 = 3 rows are built.
const QByteArray kGrid = R"(
import QtQuick
import Brelvo.Menu
GridView {
    id: grid
    required property SellingScreenController controller
    required property ProductListModel products
    objectName: "grid"
    cellWidth: 228
    cellHeight: 300
    cacheBuffer: 0
    model: products
    delegate: ProductCard {
        width: 220
        height: 292
        controller: grid.controller
        products: grid.products
        showImage: false
    }
}
)";

int consoleLines = 0;
// A message handler is a plain function pointer without user data, hence the counter at namespace
// scope. Messages are counted and not passed on.
void countLines(QtMsgType, const QMessageLogContext&, const QString&)
{
    ++consoleLines;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    SignedOutTerminal terminal;
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 }, { "outletType", "restaurant" },
        { "device", QJsonObject { { "posMode", "qsr" } } } });
    FakeSellingServices services;
    services.stockChecks = true;
    QList<std::shared_ptr<const Product>> list;
    // Every seventh product is out of stock (7 % 7 = 0) and the spice level runs through 0 to 3,
    // so the cards do not all look alike.
    for (int i = 1; i <= 1000; ++i) {
        Product p;
        p.id = QString::number(i);
        p.name = QStringLiteral("Dish %1").arg(i);
        p.status = QStringLiteral("5");
        p.flatPrice = QStringLiteral("120.00");
        p.spiceLevel = i % 4;
        services.stock.insert(i, { { "available_stock", i % 7 }, { "unit", "pcs" } });
        list << std::make_shared<const Product>(p);
    }
    ProductListModel model;
    model.setProducts(list);
    SellingScreenController controller(&services, nullptr, nullptr);

    // Each run makes and destroys its own harness, so no run finds a grid left by the one before.
    const double build = medianMs(5, [&] {
        QmlScreenHarness harness;
        harness.loadInline(kGrid,
            { { "controller", QVariant::fromValue(&controller) }, { "products", QVariant::fromValue(&model) } },
            { 1400, 900 });
        harness.grab();
    });

    QmlScreenHarness harness;
    harness.loadInline(kGrid,
        { { "controller", QVariant::fromValue(&controller) }, { "products", QVariant::fromValue(&model) } },
        { 1400, 900 });
    harness.grab();
    QQuickItem* grid = harness.root();
    qreal y = 0;
    // A step equals the cell height, so each one brings in exactly one new row of cards. Twenty
    // steps reach 6000, well within the 1,000 products.
    const double scroll = medianMs(20, [&] {
        y += 300;
        grid->setProperty("contentY", y);
        harness.grab();
    });
    // Installed only after the building and scrolling, so their messages stay out of the count,
    // and put back before the results are printed.
    QtMessageHandler previous = qInstallMessageHandler(countLines);
    const double rebuild = medianMs(20, [&] {
        // The stock figures stay as they are; the signal alone sets off the work, and the grab
        // draws its outcome within the measured run.
        emit services.stockChanged();
        harness.grab();
    });
    qInstallMessageHandler(previous);
    std::printf("grid of 1000 cards, first frame: %.1f ms (median of 5)\n", build);
    std::printf("one scroll step of 300: %.1f ms (median of 20)\n", scroll);
    std::printf("shown cards rebuilt by one stock raise: %.1f ms (median of 20)\n", rebuild);
    std::printf("console lines during 20 rebuilds: %d\n", consoleLines);
    return harness.warnings().isEmpty() ? 0 : 1;
}
