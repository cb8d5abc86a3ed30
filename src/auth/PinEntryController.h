#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The "Secure Access" dialog's state: four one-digit boxes, the message
// under them, and the check against the installation's Settings PIN.
class PinEntryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root with the configured Settings PIN")
    Q_PROPERTY(QStringList digits READ digits NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    static constexpr int kBoxes = 4;

    // settingsPin: the installation's Settings PIN; a value that is not
    // exactly four digits matches no entry.
    explicit PinEntryController(const QString& settingsPin, QObject* parent = nullptr);

    // The installation setting "SETTINGS_PIN" of the environment file.
    static QString configuredSettingsPin();

    QStringList digits() const { return m_digits; }
    QString errorText() const { return m_errorText; }

    Q_INVOKABLE void onPinDigitChanged(int index, const QString& value);
    Q_INVOKABLE void checkPin();
    Q_INVOKABLE void closeDialog();

signals:
    void changed();
    // The box at index should take the typing focus.
    void focusRequested(int index);
    void closeRequested();
    // A route to open on top of the current screen.
    void navigationRequested(const QString& route);

private:
    void clearBoxes();

    QString m_settingsPin;
    QStringList m_digits;
    QString m_errorText;
};
