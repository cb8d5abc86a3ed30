#include "AppSnackbar.h"

#include <QJSEngine>
#include <QtDebug>

AppSnackbar& AppSnackbar::instance()
{
    static AppSnackbar* snackbar = new AppSnackbar;
    return *snackbar;
}

AppSnackbar* AppSnackbar::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QColor AppSnackbar::backgroundFor(const QString& kind)
{
    if (kind == QLatin1String("error"))
        return QColor(0xD3, 0x2F, 0x2F);
    if (kind == QLatin1String("warning"))
        return QColor(0xF5, 0x7C, 0x00);
    if (kind == QLatin1String("success"))
        return QColor(0x38, 0x8E, 0x3C);
    return QColor(0x45, 0x5A, 0x64);
}

QString AppSnackbar::glyphFor(const QString& kind)
{
    if (kind == QLatin1String("error"))
        return QStringLiteral("!");
    if (kind == QLatin1String("warning"))
        return QStringLiteral("\u26A0");
    if (kind == QLatin1String("success"))
        return QStringLiteral("\u2713");
    return QStringLiteral("i");
}

void AppSnackbar::setMessengerHost(QObject* host)
{
    if (m_host == host)
        return;
    m_host = host;
    emit messengerHostChanged();
}

void AppSnackbar::show(const QString& kind, const QString& message)
{
    Clock::instance().cancel(m_hideTimer);
    m_kind = kind;
    m_message = message;
    m_fallback = m_host.isNull();
    m_showing = true;
    ++m_serial; // the shown one is dismissed and this one follows at once
    qInfo().noquote() << "[AppSnackbar]" << kind << message;
    emit noticeChanged();
    m_hideTimer = Clock::instance().schedule(displayMs, this, [this] {
        m_hideTimer = 0;
        m_showing = false;
        emit noticeChanged();
    });
}

void AppSnackbar::reset()
{
    Clock::instance().cancel(m_hideTimer);
    m_hideTimer = 0;
    m_host = nullptr;
    m_showing = false;
    m_kind.clear();
    m_message.clear();
    emit noticeChanged();
}
