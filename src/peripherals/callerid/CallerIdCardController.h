#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppStateController;
class CallerIdService;

// The caller ID settings card: this device's box listener switched on or
// off and its UDP port, stored only by Save, with the listener's state.
// Shown while the add-on is on, once the stored settings are read.
class CallerIdCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(bool shown READ shown NOTIFY cardChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY cardChanged)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY portTextChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY cardChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY cardChanged)
    Q_PROPERTY(QString boxError READ boxError NOTIFY cardChanged)
public:
    explicit CallerIdCardController(QObject* parent = nullptr);

    bool shown() const;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    QString portText() const { return m_portText; }
    // Typing does not rebuild the card: the status takes the text at the next change.
    void setPortText(const QString& text);
    bool listening() const;
    QString statusText() const;
    QString boxError() const;
    bool loaded() const { return m_loaded; }

    // "Save": a port from 1 to 65535 is stored with the switch and the
    // listener restarted; anything else only says so.
    Q_INVOKABLE void save();
    QCoro::Task<> saveNow();
    // The stored settings, read once.
    QCoro::Task<> load();

signals:
    void cardChanged();
    void portTextChanged();

private:
    CallerIdService* service() const;

    QPointer<AppStateController> m_state;
    QPointer<CallerIdService> m_service;
    QString m_portText = QStringLiteral("3520");
    QString m_shownPort = QStringLiteral("3520");
    bool m_enabled = false;
    bool m_loaded = false;
};
