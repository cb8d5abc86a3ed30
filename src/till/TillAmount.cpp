/*
 * Filters and reads the text of the till's money fields.
 */
#include "TillAmount.h"

#include "AppConfig.h"

#include <QRegularExpression>

QString TillAmount::prefix() const
{
    return AppConfig::currencySymbol() + QLatin1Char(' ');
}

QString TillAmount::keep(const QString& text)
{
    // "12.345" is cut to "12.34" and "12." is kept so typing can go on, but ".5" gives nothing
    // because a digit must come first.
    static const QRegularExpression allowed(QStringLiteral("^[0-9]+\\.?[0-9]{0,2}"));
    const QRegularExpressionMatch match = allowed.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

std::optional<double> TillAmount::read(const QString& text)
{
    bool ok = false;
    // QString reads in the C locale, so "12.5" is a number and "12,5" is not.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QString> TillAmount::optionalText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}
