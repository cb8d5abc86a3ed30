#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The digits a customer types on the display's phone keypad: at most 15,
// confirmable from 7.
class PhoneKeypad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString digits READ digits NOTIFY changed)
    Q_PROPERTY(QString shownText READ shownText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
public:
    static constexpr int maxDigits = 15;
    static constexpr int minDigits = 7;

    explicit PhoneKeypad(QObject* parent = nullptr);

    QString digits() const { return m_digits; }
    QString shownText() const; // "—" while empty
    bool canConfirm() const { return m_digits.size() >= minDigits; }

    Q_INVOKABLE void appendDigit(const QString& digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    // A key press of the keyboard: digits type, Backspace removes one, Enter
    // confirms when allowed. True when the key was used.
    Q_INVOKABLE bool keyPressed(int key, const QString& text);

signals:
    void changed();
    void confirmed(const QString& digits);

private:
    QString m_digits;
};
