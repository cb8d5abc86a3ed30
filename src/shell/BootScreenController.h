#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ClockTimer;

// The boot screen's state: the start-up status text and the slow hint that
// shows when the status has not changed for a while.
class BootScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by start-up")
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool slowHintVisible READ slowHintVisible NOTIFY slowHintVisibleChanged)
    Q_PROPERTY(QString slowHintText READ slowHintText CONSTANT)
public:
    explicit BootScreenController(qint64 slowHintDelayMs = 6000, QObject* parent = nullptr);

    QString status() const { return m_status; }
    void setStatus(const QString& status);
    bool slowHintVisible() const { return m_slowHint; }
    QString slowHintText() const
    {
        return QStringLiteral("Still working - this can take a little longer after an update.");
    }
    qint64 slowHintDelayMs() const { return m_delayMs; }

    // The screen starts and ends; while it is not shown no hint is raised.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    bool running() const { return m_running; }

signals:
    void statusChanged();
    void slowHintVisibleChanged();

private:
    void arm();
    void setSlowHint(bool on);

    QString m_status = QStringLiteral("Starting...");
    bool m_slowHint = false;
    bool m_running = false;
    qint64 m_delayMs;
    ClockTimer* m_timer;
};
