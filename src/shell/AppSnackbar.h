#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>
#include <QtQml/qqmlregistration.h>

#include "Clock.h"

class QJSEngine;
class QQmlEngine;

// The terminal's one way to show a short notice, from QML or C++, with or
// without a screen. A new notice replaces the one shown at once; each stays
// 2 s unless shown with its own duration. NoticeHost items draw the current notice: the application
// root's host (the messenger) in full, the boot window's overlay host as the fallback while no
// messenger is mounted.
class AppSnackbar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString kind READ kind NOTIFY noticeChanged)
    Q_PROPERTY(QString message READ message NOTIFY noticeChanged)
    Q_PROPERTY(QString title READ title NOTIFY noticeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY noticeChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY noticeChanged)
    Q_PROPERTY(QString iconGlyph READ iconGlyph NOTIFY noticeChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY noticeChanged)
    Q_PROPERTY(bool fallback READ fallback NOTIFY noticeChanged)
    Q_PROPERTY(bool atTop READ atTop NOTIFY noticeChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY noticeChanged)
    Q_PROPERTY(int serial READ serial NOTIFY noticeChanged)
    Q_PROPERTY(QObject* messengerHost READ messengerHost WRITE setMessengerHost NOTIFY
            messengerHostChanged)
public:
    static constexpr qint64 displayMs = 2000;

    static AppSnackbar& instance();
    static AppSnackbar* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void error(const QString& message) { show(QStringLiteral("error"), message); }
    Q_INVOKABLE void warning(const QString& message) { show(QStringLiteral("warning"), message); }
    Q_INVOKABLE void info(const QString& message) { show(QStringLiteral("info"), message); }
    Q_INVOKABLE void success(const QString& message) { show(QStringLiteral("success"), message); }
    // A notice with a title above its message, in the kind's light tint with
    // dark text, shown for durationMs.
    void showTitled(
        const QString& kind, const QString& title, const QString& message, qint64 durationMs);
    // As showTitled, on the given background instead of the kind's tint.
    void showTinted(const QString& kind, const QString& title, const QString& message,
        const QColor& background, qint64 durationMs);
    // A notice in the kind's full colour with white text (title optional),
    // shown for durationMs, at the bottom of the screen or the top.
    void showSolid(const QString& kind, const QString& title, const QString& message,
        qint64 durationMs, bool top = false);

    // A notice in its own colour with white text and its own icon glyph, at
    // the top of the screen or the bottom, with an optional action button;
    // a tap on it dismisses it.
    void showNotice(const QString& title, const QString& message, const QColor& background,
        qint64 durationMs, bool top, const QString& glyph, const QString& actionLabel = QString(),
        std::function<void()> action = {});
    // A titled notice in its own background and text colours, at the top of
    // the screen or the bottom, with an optional action button.
    void showColoured(const QString& title, const QString& message, const QColor& background,
        const QColor& foreground, qint64 durationMs, bool top = false,
        const QString& actionLabel = QString(), std::function<void()> action = {});
    // The shown notice's action, once; the notice goes.
    Q_INVOKABLE void runAction();
    // What a tap on the shown notice runs besides dismissing it.
    void setTapAction(std::function<void()> action) { m_tapAction = std::move(action); }
    Q_INVOKABLE void tap();
    Q_INVOKABLE void dismiss();

    // "error", "warning", "success", "teal" and "orange"; any other kind grey-blue.
    static QColor backgroundFor(const QString& kind);
    static QColor lightBackgroundFor(const QString& kind);
    static QColor darkForegroundFor(const QString& kind);
    static QString glyphFor(const QString& kind);

    QString kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString title() const { return m_title; }
    QColor background() const
    {
        if (m_tint.isValid())
            return m_tint;
        return m_title.isEmpty() || m_solid ? backgroundFor(m_kind) : lightBackgroundFor(m_kind);
    }
    QColor foreground() const
    {
        if (m_ink.isValid())
            return m_ink;
        return m_title.isEmpty() || m_solid ? QColor(Qt::white) : darkForegroundFor(m_kind);
    }
    qint64 durationMs() const { return m_durationMs; }
    QString iconGlyph() const { return m_glyph.isEmpty() ? glyphFor(m_kind) : m_glyph; }
    bool atTop() const { return m_top; }
    QString actionLabel() const { return m_actionLabel; }
    bool showing() const { return m_showing; }
    bool fallback() const { return m_fallback; }
    int serial() const { return m_serial; }

    QObject* messengerHost() const { return m_host; }
    void setMessengerHost(QObject* host);

    // Hides any notice and forgets the host (tests).
    void reset();

signals:
    void noticeChanged();
    void messengerHostChanged();

private:
    AppSnackbar() = default;
    // What dress sets (side, colours, action) is part of the one change.
    void show(const QString& kind, const QString& message, const QString& title = QString(),
        qint64 durationMs = displayMs, const std::function<void()>& dress = {});

    QString m_kind;
    QString m_message;
    QString m_title;
    qint64 m_durationMs = displayMs;
    bool m_showing = false;
    bool m_solid = false;
    QColor m_tint; // invalid: the kind's own
    QColor m_ink; // invalid: white or the kind's dark text
    QString m_glyph; // empty: the kind's own
    bool m_top = false;
    QString m_actionLabel;
    std::function<void()> m_action;
    std::function<void()> m_tapAction;
    bool m_fallback = false;
    int m_serial = 0;
    QPointer<QObject> m_host;
    Clock::TimerId m_hideTimer = 0;
};
