#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AuthController;

// What the profile page and the logout sheet show of the session, with
// the texts the page puts in place of missing values, and their actions.
class UserProfileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made over the registered AuthController")
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userRole READ userRole NOTIFY changed)
    Q_PROPERTY(QString userImage READ userImage NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString nameText READ nameText NOTIFY changed)
    Q_PROPERTY(QString mobileText READ mobileText NOTIFY changed)
    Q_PROPERTY(QString emailText READ emailText NOTIFY changed)
    Q_PROPERTY(QString usernameText READ usernameText NOTIFY changed)
    Q_PROPERTY(QString roleText READ roleText NOTIFY changed)
    Q_PROPERTY(QString joinedOnText READ joinedOnText NOTIFY changed)
public:
    static constexpr int kSheetActionDelayMs = 150;

    explicit UserProfileController(AuthController* auth, QObject* parent = nullptr);

    bool hasUser() const;
    QString userName() const;
    QString userRole() const;
    QString userImage() const;
    QString initials() const { return initialsOf(userName()); }
    QString nameText() const;
    QString mobileText() const;
    QString emailText() const;
    QString usernameText() const;
    QString roleText() const;
    QString joinedOnText() const;

    // "U" for no name; else the first characters of the first two parts
    // split at single blanks, upper-cased.
    static QString initialsOf(const QString& name);
    // "MMM dd, yyyy" of an ISO-8601 date or date-time as written (no time
    // zone conversion); text that is not a date comes back unchanged.
    static QString joinedOn(const QString& createDate);

    Q_INVOKABLE void logout();
    Q_INVOKABLE void clockOut();
    Q_INVOKABLE void goToLogin();
    // Runs the logout sheet's chosen action (a function) once the sheet has
    // closed, after the sheet's delay; nobody waits for it.
    Q_INVOKABLE void runAfterSheetClosed(const QJSValue& action);

signals:
    void changed();

private:
    QPointer<AuthController> m_auth;
};
