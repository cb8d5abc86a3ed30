// The cart column with 100 lines: the line list the panel reads, the KOT
// print map of those lines, and the panel rebuilt on screen after a cart
// change (offscreen; the frame time includes reading the frame back).

#include "CartController.h"
#include "CartPanelController.h"
#include "KotPrintMap.h"
#include "MedianMs.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {
Product dish(int i)
{
    Product p;
    p.id = QString::number(1000 + i);
    p.name = QStringLiteral("Dish %1").arg(i);
    p.status = QStringLiteral("5");
    p.flatPrice = QString::number(80 + i % 9 * 10) + QStringLiteral(".00");
    p.currencyPrice = QStringLiteral("₹") + p.flatPrice;
    return p;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    SignedOutTerminal terminal;
    auto* cart = ServiceRegistry::instance().put<CartController>(new CartController);
    const QJsonObject choices { { "variations", QJsonArray { QJsonObject { { "name", "Size" }, { "values", QJsonArray { "Large" } } } } },
        { "extras", QJsonArray { QJsonObject { { "name", "Cheese" }, { "price", 20 } } } },
        { "instruction", "less spicy" } };
    for (int i = 0; i < 100; ++i)
        cart->addToCartWithCustomizations(dish(i), choices, QStringLiteral("120"));
    const Product first = dish(0);
    int round = 0;
    auto changeCart = [&] {
        if (round++ % 2 == 0)
            cart->addToCartWithCustomizations(first, choices, QStringLiteral("120"));
        else
            cart->removeFromCart(first.id, choices);
        QCoreApplication::processEvents();
    };
    // The cart's own share of a change (save, totals), without the panel.
    const double cartMs = medianMs(50, changeCart);
    CartPanelController panel(cart, CartPanelPeers {});

    const double linesMs = medianMs(200, [&] { volatile auto n = panel.lines().size(); (void)n; });
    QVariantList items;
    for (const CartItem& line : cart->items())
        items << KotPrintMap::itemToOrderItemMap(line);
    const double kotMs = medianMs(200, [&] {
        volatile auto n = KotPrintMap::fromCartLines(items, std::nullopt, KotMapContext {}).size();
        (void)n;
    });

    QmlScreenHarness harness;
    harness.load(QUrl(QStringLiteral("qrc:/Brelvo/CartPanel/qml/CartPanel.qml")),
        { { "controller", QVariant::fromValue(&panel) } }, { 440, 900 });
    harness.settle();
    const double rebuildMs = medianMs(50, [&] {
        changeCart();
        harness.grab();
    });
    const double frameMs = medianMs(50, [&] { harness.grab(); });
    std::printf("cart panel, 100 lines with customisation rows: line list %.3f ms, KOT map %.3f ms, "
                "a cart change alone %.2f ms, the change with the panel rebuilt and a frame %.2f ms, "
                "a frame alone %.2f ms (median)\n",
        linesMs, kotMs, cartMs, rebuildMs, frameMs);
    ServiceRegistry::instance().reset();
    return 0;
}
