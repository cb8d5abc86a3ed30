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
    if (kind == QLatin1String("teal"))
        return QColor(0x00, 0x89, 0x7B);
    if (kind == QLatin1String("orange"))
        return QColor(0xF5, 0x7C, 0x00);
    return QColor(0x45, 0x5A, 0x64);
}

QColor AppSnackbar::lightBackgroundFor(const QString& kind)
{
    if (kind == QLatin1String("error"))
        return QColor(0xFF, 0xEB, 0xEE);
    if (kind == QLatin1String("warning"))
        return QColor(0xFF, 0xF3, 0xE0);
    if (kind == QLatin1String("success"))
        return QColor(0xE8, 0xF5, 0xE9);
    return QColor(0xEC, 0xEF, 0xF1);
}

QColor AppSnackbar::darkForegroundFor(const QString& kind)
{
    if (kind == QLatin1String("error"))
        return QColor(0xB7, 0x1C, 0x1C);
    if (kind == QLatin1String("warning"))
        return QColor(0xE6, 0x51, 0x00);
    if (kind == QLatin1String("success"))
        return QColor(0x1B, 0x5E, 0x20);
    return QColor(0x26, 0x32, 0x38);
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

void AppSnackbar::showTitled(
    const QString& kind, const QString& title, const QString& message, qint64 durationMs)
{
    show(kind, message, title, durationMs);
}

void AppSnackbar::showTinted(const QString& kind, const QString& title, const QString& message,
    const QColor& background, qint64 durationMs)
{
    show(kind, message, title, durationMs, [&] { m_tint = background; });
}

void AppSnackbar::showSolid(const QString& kind, const QString& title, const QString& message,
    qint64 durationMs, bool top)
{
    show(kind, message, title, durationMs, [&] {
        m_solid = true;
        m_top = top;
    });
}

void AppSnackbar::showNotice(const QString& title, const QString& message, const QColor& background,
    qint64 durationMs, bool top, const QString& glyph, const QString& actionLabel,
    std::function<void()> action)
{
    show(QStringLiteral("custom"), message, title, durationMs, [&] {
        m_solid = true;
        m_tint = background;
        m_glyph = glyph;
        m_top = top;
        m_actionLabel = actionLabel;
        m_action = std::move(action);
    });
}

void AppSnackbar::showColoured(const QString& title, const QString& message,
    const QColor& background, const QColor& foreground, qint64 durationMs, bool top,
    const QString& actionLabel, std::function<void()> action)
{
    show(QStringLiteral("custom"), message, title, durationMs, [&] {
        m_tint = background;
        m_ink = foreground;
        m_top = top;
        m_actionLabel = actionLabel;
        m_action = std::move(action);
    });
}

void AppSnackbar::runAction()
{
    std::function<void()> action = std::move(m_action);
    dismiss();
    if (action)
        action();
}

void AppSnackbar::tap()
{
    std::function<void()> action = std::move(m_tapAction);
    dismiss();
    if (action)
        action();
}

void AppSnackbar::dismiss()
{
    if (!m_showing)
        return;
    Clock::instance().cancel(m_hideTimer);
    m_hideTimer = 0;
    m_showing = false;
    m_action = {};
    emit noticeChanged();
}

void AppSnackbar::show(const QString& kind, const QString& message, const QString& title,
    qint64 durationMs, const std::function<void()>& dress)
{
    Clock::instance().cancel(m_hideTimer);
    m_kind = kind;
    m_message = message;
    m_title = title;
    m_solid = false;
    m_tint = QColor();
    m_ink = QColor();
    m_glyph.clear();
    m_top = false;
    m_actionLabel.clear();
    m_action = {};
    m_tapAction = {};
    m_durationMs = durationMs;
    m_fallback = m_host.isNull();
    m_showing = true;
    // Its side and colours come with it: a notice seen for a moment in the
    // default place would be drawn moving to its own.
    if (dress)
        dress();
    ++m_serial; // the shown one is dismissed and this one follows at once
    qInfo().noquote() << "[AppSnackbar]" << kind
                      << (title.isEmpty() ? message : title + QLatin1String(": ") + message);
    emit noticeChanged();
    m_hideTimer = Clock::instance().schedule(durationMs, this, [this] {
        m_hideTimer = 0;
        m_showing = false;
        m_action = {};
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
    m_title.clear();
    m_durationMs = displayMs;
    m_glyph.clear();
    m_top = false;
    m_actionLabel.clear();
    m_action = {};
    emit noticeChanged();
}
