#pragma once

#include <QString>

// A failure as staff read it: the first "Exception: " taken out, so a
// server message shows as the server wrote it.
inline QString deliveryFailureText(QString error)
{
    const qsizetype at = error.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        error.remove(at, 11);
    return error;
}
