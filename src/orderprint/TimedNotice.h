#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The outcome message of a printer screen: "Success" or "Error" with a
// text, shown for 3 s on the clock; a newer one replaces it.
class TimedNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen controller")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool success READ success NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
public:
    static constexpr qint64 shownMs = 3000;

    using QObject::QObject;

    void show(bool success, const QString& text);
    QString text() const { return m_text; }
    bool success() const { return m_success; }
    bool shown() const { return m_shown; }

signals:
    void changed();

private:
    QString m_text;
    bool m_success = false;
    bool m_shown = false;
    quint64 m_serial = 0;
};
