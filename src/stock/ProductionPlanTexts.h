#pragma once

#include <QColor>
#include <QList>
#include <QString>

// What the plans screen and the production ticket write for a plan: status
// labels, colours and the changes offered, the planned date and quantities.
namespace ProductionPlanTexts {

// A status the status dialog offers next.
struct NextStatus {
    QString status;
    QString label;
    QString icon;
};

// "planned" → "Planned" … ; a status the terminal does not know shows itself.
QString statusLabel(const QString& status);
// Blue for planned and for unknown statuses, orange, green, grey.
QColor statusColour(const QString& status);
// Empty for the final statuses and for unknown ones.
QList<NextStatus> nextStatuses(const QString& status);

// An ISO-8601 date or date-time as "05 Mar 2026"; with a zone designator the
// UTC date. Text that is no date comes back unchanged.
QString formatDate(const QString& text);
// 3 for 3.0, else two decimals: 2.50, 1.24.
QString formatQty(double quantity);
// "1 item", "0 items", "3 items".
QString itemCount(int count);
// "3 items produced" or "2 items produced, 1 failed (no inventory mapping)".
QString producedMessage(int successful, int failed);
}
