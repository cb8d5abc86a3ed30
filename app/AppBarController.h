#pragma once

#include "NetworkChangeSource.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "AppNavigator.h"
class AppStateController;
class OrderMqttHandler;
#include "UserProfileController.h"

// One main screen's app bar: the visible navigation items, the selection
// shared by every bar, the "POS" rules, the connectivity flag and the
// one-time opening of restored incoming orders. Items are rebuilt only when
// the application state changes, so QML never calls the store getters.
class AppBarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppNavigator* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionShown READ selectionShown NOTIFY selectionChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString logoSource READ logoSource NOTIFY itemsChanged)
    Q_PROPERTY(UserProfileController* profile READ profile CONSTANT)
    Q_PROPERTY(QString clockIn READ clockIn NOTIFY userChanged)
public:
    static constexpr qint64 kRestoredOpenDelayMs = 800;

    explicit AppBarController(QObject* parent = nullptr);
    ~AppBarController() override;

    AppNavigator* navigator() const { return m_navigator; }
    void setNavigator(AppNavigator* navigator);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    QVariantList items() const { return m_items; }
    int selectedIndex() const;
    bool selectionShown() const { return m_selectionShown; }
    bool connected() const { return m_connected; }
    QString logoSource() const { return m_logo; }
    UserProfileController* profile() const { return m_profile; }
    // AuthController.loginAtFormatted; empty without a session.
    QString clockIn() const;

    // The tapped visible item.
    Q_INVOKABLE void navigateTo(int index);
    // selectedIndex from the current route (after each build of the bar).
    Q_INVOKABLE void updateSelectionFromRoute();
    // After the bar's first frame: the selection and the restored-orders check.
    Q_INVOKABLE void firstFrame();

    // The installation's image at path (beside the program) as a URL; empty
    // when the file is not there, so the screen shows the name instead.
    static QString installedImage(const QString& path);

    // The one selection of every bar (tests reset it).
    static void resetSharedSelection();

signals:
    void navigatorChanged();
    void shownChanged();
    void itemsChanged();
    void selectionChanged();
    void connectedChanged();
    void userChanged();
    // Restored incoming orders: the incoming-orders panel opens.
    void incomingOrdersPanelRequested();

private:
    void rebuildItems();
    void setSelection(int index, bool shown);
    void setConnected(const ConnectionKinds& kinds);
    void watchRestoredOrders();
    void openRestoredOrders();

    QPointer<AppNavigator> m_navigator;
    QPointer<AppStateController> m_state;
    QPointer<OrderMqttHandler> m_orders;
    QPointer<NetworkChangeSource> m_network;
    UserProfileController* m_profile = nullptr;
    QVariantList m_items;
    QString m_logo;
    bool m_shown = true;
    bool m_selectionShown = false;
    bool m_connected = true;
    bool m_restoredHandled = false;
};
