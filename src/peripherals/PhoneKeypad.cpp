/*
 * Holds the typed digits for the on-screen keys and the keyboard, which share the same editing
 * methods. The changed signal goes out only when the digits really change.
 */
#include "PhoneKeypad.h"

PhoneKeypad::PhoneKeypad(QObject* parent)
    : QObject(parent)
{
}

QString PhoneKeypad::shownText() const
{
    // The dash is for show only; digits() stays empty.
    return m_digits.isEmpty() ? QStringLiteral("\u2014") : m_digits;
}

void PhoneKeypad::appendDigit(const QString& digit)
{
    if (digit.size() != 1 || digit.at(0) < QLatin1Char('0') || digit.at(0) > QLatin1Char('9'))
        return;
    if (m_digits.size() >= maxDigits)
        return;
    m_digits += digit;
    emit changed();
}

void PhoneKeypad::backspace()
{
    if (m_digits.isEmpty())
        return;
    m_digits.chop(1);
    emit changed();
}

void PhoneKeypad::clear()
{
    if (m_digits.isEmpty())
        return;
    m_digits.clear();
    emit changed();
}

bool PhoneKeypad::keyPressed(int key, const QString& text)
{
    if (key == Qt::Key_Backspace) {
        backspace();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter counts as used even when the number is still too short to confirm.
        if (canConfirm())
            emit confirmed(m_digits);
        return true;
    }
    if (text.size() != 1 || text.at(0) < QLatin1Char('0') || text.at(0) > QLatin1Char('9'))
        return false;
    // Beyond the fifteenth digit the key is still reported as used, though nothing is added.
    appendDigit(text);
    return true;
}
