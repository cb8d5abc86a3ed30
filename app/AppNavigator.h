#pragma once

#include "AppRoutes.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AuthController;
class PinEntryController;

// The dashboard's route guard: no redirect, or "/menu" for a user without
// the "dashboard" permission (or nobody logged in). Without a staff session
// controller it fails closed, to "/login".
namespace DashboardPermissionMiddleware {
std::optional<QString> redirect(const QString& route);
}

// Named navigation over the route table: push, replace, clear the history
// and go, pop. Each entry builds a new screen; the registrations made while
// it is built belong to it and go when it closes. The QML stack follows the
// open* signals and reports each closed page back.
class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root")
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY historyChanged)
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
public:
    enum class Mode { Push, Replace, ReplaceAll };
    Q_ENUM(Mode)

    explicit AppNavigator(QObject* parent = nullptr);

    // Asked before any route opens; false sends to "/login". Unset: allowed.
    void setAccessCheck(std::function<bool(const QString& route)> check)
    {
        m_access = std::move(check);
    }
    // Follows the staff session's and the Settings PIN's navigation requests.
    void follow(AuthController* auth);
    void follow(PinEntryController* pin);

    // The application root's home (the splash screen) and screens shown
    // without a route name (the demo-outlet selector): the history is cleared.
    void showHome(const QString& url, const QVariantMap& properties = {});
    void showUnnamed(const QString& url, const QVariantMap& properties = {});

    Q_INVOKABLE bool push(const QString& route, const QVariant& arguments = {});
    Q_INVOKABLE bool replace(const QString& route, const QVariant& arguments = {});
    Q_INVOKABLE bool replaceAll(const QString& route, const QVariant& arguments = {});
    // Going back; refused while the current entry holds it (the end-of-shift
    // report at clock-out).
    Q_INVOKABLE void pop();
    // Pops back to the newest entry of route; false when it is not in the
    // history or an entry above it refuses going back.
    Q_INVOKABLE bool popTo(const QString& route);
    Q_INVOKABLE bool inHistory(const QString& route) const { return m_history.contains(route); }

    QString currentRoute() const { return m_history.isEmpty() ? QString() : m_history.last(); }
    QStringList history() const { return m_history; }

    // From the QML stack: the page of that serial was destroyed.
    Q_INVOKABLE void pageClosed(quint64 serial);

signals:
    // page: {serial, route, url, properties, transition ("fade"/"slide"), duration}
    void openRequested(const QVariantMap& page, AppNavigator::Mode mode);
    void popRequested(int count);
    void historyChanged();
    // A route name that is not in the table.
    void unknownRoute(const QString& route);
    // A closed page's items and the controllers it registered are gone.
    void pageGone();

private:
    bool open(const QString& route, const QVariant& arguments, Mode mode);
    void emitOpen(const QString& route, const QString& url, const QVariantMap& properties,
        const QString& transition, int duration, Mode mode, bool holdsBack = false);
    bool refusesBackFrom(int depth) const;

    std::function<bool(const QString&)> m_access;
    QStringList m_history;
    QList<quint64> m_serials;
    QList<bool> m_holdsBack; // per entry: going back is refused
    quint64 m_nextSerial = 1;
};
