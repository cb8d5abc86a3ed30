#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "AppNavigator.h"
class AppStateController;
class AuthController;
#include "UserProfileController.h"

// The entries of the main screens' side drawer: what the staff member may
// open and the outlet uses. Permission and store conditions are read when
// the drawer is built; the three flag-driven entries follow the
// application state while it is shown.
class DrawerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppNavigator* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY currentRouteChanged)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(UserProfileController* profile READ profile CONSTANT)
    Q_PROPERTY(QString logoSource READ logoSource CONSTANT)
public:
    explicit DrawerController(QObject* parent = nullptr);

    AppNavigator* navigator() const { return m_navigator; }
    void setNavigator(AppNavigator* navigator);
    QVariantList entries() const { return m_entries; }
    QString currentRoute() const { return m_currentRoute; }
    QString appVersion() const;
    UserProfileController* profile() const { return m_profile; }
    QString logoSource() const;

    // The tapped entry: marks it and runs its action.
    Q_INVOKABLE void activate(int index);
    // "https://" + the admin console domain, opened in the browser.
    Q_INVOKABLE void openAdminConsole();

signals:
    void navigatorChanged();
    void entriesChanged();
    void currentRouteChanged();
    void pettyCashRequested();

private:
    void build();
    void rebuildReactive();
    void setCurrentRoute(const QString& route);

    QPointer<AppNavigator> m_navigator;
    QPointer<AppStateController> m_state;
    UserProfileController* m_profile = nullptr;
    QVariantList m_fixed; // entries decided when built, with reactive slots marked
    QVariantList m_entries;
    QString m_currentRoute;
};
