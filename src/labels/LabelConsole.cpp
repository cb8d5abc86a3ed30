/*
 * Sends console text through Qt logging, at info level for plain and start lines and warning level
 * for the rest; coloured text ends with a reset code so the colour stops there.
 */
#include "LabelConsole.h"

#include <QDebug>

namespace labelprint::LabelConsole {

void line(const QString& text)
{
    qInfo().noquote() << text;
}

void start(const QString& text)
{
    qInfo().noquote() << QStringLiteral("\x1b[33m") + text + QStringLiteral("\x1b[0m");
}

void error(const QString& text)
{
    qWarning().noquote() << QStringLiteral("\x1b[31m") + text + QStringLiteral("\x1b[0m");
}

void warning(const QString& text)
{
    qWarning().noquote() << warningSign + text;
}

} // namespace labelprint::LabelConsole
