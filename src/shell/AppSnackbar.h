#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "Clock.h"

class QJSEngine;
class QQmlEngine;

// The terminal's one way to show a short notice, from QML or C++, with or
// without a screen. A new notice replaces the one shown at once; each stays
// 2 s. NoticeHost items draw the current notice: the application root's host
// (the messenger) in full, the boot window's overlay host as the fallback
// while no messenger is mounted.
class AppSnackbar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString kind READ kind NOTIFY noticeChanged)
    Q_PROPERTY(QString message READ message NOTIFY noticeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY noticeChanged)
    Q_PROPERTY(QString iconGlyph READ iconGlyph NOTIFY noticeChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY noticeChanged)
    Q_PROPERTY(bool fallback READ fallback NOTIFY noticeChanged)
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

    static QColor backgroundFor(const QString& kind);
    static QString glyphFor(const QString& kind);

    QString kind() const { return m_kind; }
    QString message() const { return m_message; }
    QColor background() const { return backgroundFor(m_kind); }
    QString iconGlyph() const { return glyphFor(m_kind); }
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
    void show(const QString& kind, const QString& message);

    QString m_kind;
    QString m_message;
    bool m_showing = false;
    bool m_fallback = false;
    int m_serial = 0;
    QPointer<QObject> m_host;
    Clock::TimerId m_hideTimer = 0;
};
