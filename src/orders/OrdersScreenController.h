#pragma once

#include "AuthController.h"
#include "CombinedKotPrint.h"
#include "OrderCancellation.h"
#include "OrdersCourierDesk.h"
#include "DraftOrderLoader.h"
#include "OrdersPreOrderTab.h"
#include "OrdersRelayTab.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class OrderStatusRoad;
class OrdersController;
struct Order;

// What the orders screen shows beside the list controller's own state: the
// table rows as the QML rows read them, the texts of the empty state, the
// selection and page bars, the tabs, and the row actions that leave the
// screen (order details, the cart).
class OrdersScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the orders route")
    Q_PROPERTY(OrdersController* orders READ orders CONSTANT)
    Q_PROPERTY(OrderStatusRoad* statusRoad READ statusRoad CONSTANT)
    Q_PROPERTY(OrdersRelayTab* relayTab READ relayTab CONSTANT)
    Q_PROPERTY(OrderCancellation* cancellation READ cancellation CONSTANT)
    Q_PROPERTY(CombinedKotPrint* groupKot READ groupKot CONSTANT)
    Q_PROPERTY(DraftOrderLoader* draftLoader READ draftLoader CONSTANT)
    Q_PROPERTY(OrdersPreOrderTab* preOrderTab READ preOrderTab NOTIFY tabsChanged)
    Q_PROPERTY(OrdersCourierDesk* courierDesk READ courierDesk NOTIFY tabsChanged)
    Q_PROPERTY(bool preOrdersOn READ preOrdersOn NOTIFY tabsChanged)
    Q_PROPERTY(bool showPreOrders READ showPreOrders NOTIFY tabsChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(bool retail READ retail CONSTANT)
    Q_PROPERTY(int rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList sources READ sources CONSTANT)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY textsChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY textsChanged)
    Q_PROPERTY(QString dateRangeText READ dateRangeText NOTIFY textsChanged)
    Q_PROPERTY(QDateTime rangeStart READ rangeStart NOTIFY textsChanged)
    Q_PROPERTY(QDateTime rangeEnd READ rangeEnd NOTIFY textsChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(QString pageSummary READ pageSummary NOTIFY pagingChanged)
    Q_PROPERTY(QVariantList pageNumbers READ pageNumbers NOTIFY pagingChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY pagingChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY pagingChanged)
    Q_PROPERTY(bool cloudKitchenOn READ cloudKitchenOn NOTIFY tabsChanged)
    Q_PROPERTY(bool showCloudKitchen READ showCloudKitchen NOTIFY tabsChanged)
    Q_PROPERTY(QString cloudKitchenLabel READ cloudKitchenLabel NOTIFY tabsChanged)

public:
    // Where the row actions lead: the order details page (pushed) and the
    // selling screen (the whole stack replaced).
    struct Navigation {
        std::function<void(const QString& route)> push;
        std::function<void(const QString& route)> replaceAll;
        std::function<void()> login; // the staff login page
    };

    OrdersScreenController(OrdersController* orders, AuthController* auth, OrdersRelayTab* relayTab,
        Navigation navigation, QObject* parent = nullptr);

    OrdersController* orders() const;
    OrderStatusRoad* statusRoad() const { return m_road; }
    OrdersRelayTab* relayTab() const { return m_relay; }
    OrderCancellation* cancellation() const { return m_cancellation; }
    CombinedKotPrint* groupKot() const { return m_groupKot; }
    DraftOrderLoader* draftLoader() const { return m_draftLoader; }
    OrdersPreOrderTab* preOrderTab() const { return m_preOrderTab; }
    void setPreOrderTab(OrdersPreOrderTab* tab);
    // The delivery desk's courier controls; its overlay lies over the screen.
    OrdersCourierDesk* courierDesk() const { return m_courierDesk; }
    void setCourierDesk(OrdersCourierDesk* desk);
    // The POS setting "pre_order_enabled", exactly true, and a tab to show.
    bool preOrdersOn() const;
    bool showPreOrders() const { return m_showPreOrders && !showCloudKitchen() && preOrdersOn(); }
    bool loggedIn() const;
    bool retail() const { return m_retail; }
    int rowHeight() const { return m_retail ? 50 : 58; }
    QVariantList rows() const { return m_rows; }
    QVariantList sources() const;
    QString emptyMessage() const;
    QString emptyIcon() const;
    QString dateRangeText() const;
    QDateTime rangeStart() const;
    QDateTime rangeEnd() const;
    QString selectionText() const;
    QString pageSummary() const;
    QVariantList pageNumbers() const;
    bool canGoPrevious() const;
    bool canGoNext() const;
    bool cloudKitchenOn() const;
    bool showCloudKitchen() const { return m_showCloudKitchen && cloudKitchenOn(); }
    QString cloudKitchenLabel() const;

    // After the first frame: page 1 of the default range.
    Q_INVOKABLE void open();
    // Filters: each change reloads at once.
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void chooseStatus(const QString& status);
    Q_INVOKABLE void chooseOrderType(const QString& type);
    Q_INVOKABLE void chooseSource(int source);
    Q_INVOKABLE void resetFilters();
    // A picked range: the end runs to 23:59:59 of its day.
    Q_INVOKABLE void chooseDateRange(const QDateTime& start, const QDateTime& end);
    // The range picker's latest day: tomorrow.
    Q_INVOKABLE QDateTime lastPickableDay() const;
    // Pages.
    Q_INVOKABLE void firstPage();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void lastPage();
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void changeRowsPerPage(int count);
    // List states.
    Q_INVOKABLE void retry(); // the offline strip
    Q_INVOKABLE void reload(); // the error panel
    // Rows.
    Q_INVOKABLE void toggleSelection(const QVariant& orderId);
    Q_INVOKABLE void openDetails(const QVariant& orderId);
    Q_INVOKABLE void goToCart(const QVariant& orderId);
    // "Continue Draft Order" of a Draft row.
    Q_INVOKABLE void continueDraft(const QVariant& orderId);
    Q_INVOKABLE void login();
    // Tabs.
    Q_INVOKABLE void showAllOrders();
    Q_INVOKABLE void openCloudKitchen();
    Q_INVOKABLE void openPreOrders();

signals:
    void loggedInChanged();
    void rowsChanged();
    void selectionChanged();
    void textsChanged();
    void pagingChanged();
    void tabsChanged();

private:
    void rebuildRows();
    const Order* rowById(const QVariant& orderId) const;

    QPointer<OrdersController> m_orders;
    QPointer<AuthController> m_auth;
    QPointer<OrdersRelayTab> m_relay;
    OrderStatusRoad* m_road = nullptr;
    OrderCancellation* m_cancellation = nullptr;
    CombinedKotPrint* m_groupKot = nullptr;
    DraftOrderLoader* m_draftLoader = nullptr;
    QPointer<OrdersPreOrderTab> m_preOrderTab;
    QPointer<OrdersCourierDesk> m_courierDesk;
    bool m_showPreOrders = false;
    Navigation m_navigation;
    bool m_retail = false;
    bool m_showCloudKitchen = false;
    QVariantList m_rows;
};
