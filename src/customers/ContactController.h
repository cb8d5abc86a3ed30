#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The checkout's one mobile-number field, kept for the whole process so the
// number survives the payment screen being left and rebuilt; payment reads
// it and empties it after an order. Nothing filters what is typed.
class ContactController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One per process, from the service registry")
    Q_PROPERTY(QString mobileInput READ mobileInput WRITE setMobileInput NOTIFY mobileInputChanged)
    Q_PROPERTY(QString mobileMessage READ mobileMessage WRITE setMobileMessage NOTIFY mobileMessageChanged)
public:
    using QObject::QObject;

    // The registered one, registering a new one only when none is.
    static ContactController& shared();

    QString mobileInput() const { return m_mobileInput; }
    void setMobileInput(const QString& text);
    QString mobileMessage() const { return m_mobileMessage; }
    void setMobileMessage(const QString& message);
    // The number as an order's payload reads it.
    QString trimmedMobile() const { return m_mobileInput.trimmed(); }

    Q_INVOKABLE void clearPhoneField() { setMobileInput(QString()); }

signals:
    void mobileInputChanged();
    void mobileMessageChanged();

private:
    QString m_mobileInput;
    QString m_mobileMessage;
};
