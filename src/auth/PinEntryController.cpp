#include "PinEntryController.h"

#include "CachedEmployeeCredential.h"
#include "DotEnv.h"

#include <QRegularExpression>

namespace {
bool isFourDigits(const QString& text)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    return fourDigits.match(text).hasMatch();
}
}

PinEntryController::PinEntryController(const QString& settingsPin, QObject* parent)
    : QObject(parent)
    , m_settingsPin(settingsPin)
    , m_digits(kBoxes)
{
}

QString PinEntryController::configuredSettingsPin()
{
    return DotEnv::isLoaded() ? DotEnv::get(QStringLiteral("SETTINGS_PIN")) : QString();
}

void PinEntryController::clearBoxes()
{
    m_digits = QStringList(kBoxes);
}

void PinEntryController::onPinDigitChanged(int index, const QString& value)
{
    if (index < 0 || index >= kBoxes)
        return;
    m_digits[index] = value;
    if (!value.isEmpty() && index < kBoxes - 1)
        emit focusRequested(index + 1);
    m_errorText.clear();
    emit changed();
}

void PinEntryController::checkPin()
{
    const QString entry = m_digits.join(QString());
    // A misconfigured PIN (empty, or not four digits) opens nothing.
    const bool match = isFourDigits(m_settingsPin) && isFourDigits(entry)
        && CachedEmployeeCredential::constantTimeEquals(entry, m_settingsPin);
    clearBoxes();
    if (match) {
        emit changed();
        emit closeRequested();
        emit navigationRequested(QStringLiteral("/settings"));
        return;
    }
    m_errorText = QStringLiteral("Incorrect PIN. Please try again.");
    emit changed();
    emit focusRequested(0);
}

void PinEntryController::closeDialog()
{
    clearBoxes();
    m_errorText.clear();
    emit changed();
    emit closeRequested();
}
