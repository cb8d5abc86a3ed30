#include "UserProfileController.h"

#include "AuthController.h"
#include "Clock.h"

#include <QDateTime>
#include <QLocale>

namespace {
QString orNotAvailable(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Not Available") : text;
}
}

UserProfileController::UserProfileController(AuthController* auth, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
{
    if (auth)
        connect(auth, &AuthController::changed, this, &UserProfileController::changed);
}

bool UserProfileController::hasUser() const
{
    return m_auth && m_auth->user().has_value();
}

QString UserProfileController::userName() const
{
    return m_auth ? m_auth->userName() : QString();
}

QString UserProfileController::userRole() const
{
    return m_auth ? m_auth->userRole() : QString();
}

QString UserProfileController::userImage() const
{
    return m_auth ? m_auth->userImage() : QString();
}

QString UserProfileController::nameText() const
{
    return orNotAvailable(userName());
}

QString UserProfileController::mobileText() const
{
    const QString mobile = m_auth ? m_auth->userMobile() : QString();
    if (mobile.isEmpty())
        return orNotAvailable(mobile);
    const QString code = hasUser() ? m_auth->user()->countryCode.value_or(QString()) : QString();
    return code + QLatin1Char(' ') + mobile;
}

QString UserProfileController::emailText() const
{
    return orNotAvailable(m_auth ? m_auth->userEmail() : QString());
}

QString UserProfileController::usernameText() const
{
    return orNotAvailable(hasUser() ? m_auth->user()->username : QString());
}

QString UserProfileController::roleText() const
{
    return orNotAvailable(userRole());
}

QString UserProfileController::joinedOnText() const
{
    const QString created = hasUser() ? m_auth->user()->createDate.value_or(QString()) : QString();
    return created.isEmpty() ? orNotAvailable(created) : joinedOn(created);
}

QString UserProfileController::initialsOf(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("U");
    QString initials;
    const QStringList parts = name.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < parts.size() && i < 2; ++i) {
        if (!parts.at(i).isEmpty())
            initials += parts.at(i).at(0);
    }
    return initials.toUpper();
}

QString UserProfileController::joinedOn(const QString& createDate)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString pattern = QStringLiteral("MMM dd, yyyy");
    const QDateTime time = QDateTime::fromString(createDate, Qt::ISODateWithMs);
    if (time.isValid())
        return english.toString(time, pattern);
    const QDate date = QDate::fromString(createDate, Qt::ISODate);
    if (date.isValid())
        return english.toString(date, pattern);
    return createDate;
}

void UserProfileController::logout()
{
    if (m_auth)
        m_auth->logout();
}

void UserProfileController::clockOut()
{
    if (m_auth)
        m_auth->clockOut();
}

void UserProfileController::goToLogin()
{
    if (m_auth)
        m_auth->requestNavigation(QStringLiteral("/login"), {}, true);
}

void UserProfileController::runAfterSheetClosed(const QJSValue& action)
{
    if (!action.isCallable())
        return;
    Clock::instance().schedule(kSheetActionDelayMs, this, [action]() mutable { action.call(); });
}
