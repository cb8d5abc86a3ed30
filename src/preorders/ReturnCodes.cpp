/*
 * Fixed tables for returns: reason codes and labels are two parallel lists matched by position,
 * and refund methods are mapped one by one.
 */
#include "ReturnCodes.h"

namespace ReturnCodes {

const QStringList& reasonCodes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList codes { QStringLiteral("other"), QStringLiteral("wrong_item"),
        QStringLiteral("not_needed"), QStringLiteral("size_issue"), QStringLiteral("defective") };
    return codes;
}

const QStringList& reasonLabels()
{
    // Index 3 is "size_issue" above and "Wrong Size / Colour" here; a reason added or moved in one
    // list must be so in the other.
    static const QStringList labels { QStringLiteral("Other"), QStringLiteral("Wrong Item"),
        QStringLiteral("Not Needed"), QStringLiteral("Wrong Size / Colour"), QStringLiteral("Defective") };
    return labels;
}

QString refundMethodLabel(const QString& code)
{
    if (code == QLatin1String("cash"))
        return QStringLiteral("Cash");
    if (code == QLatin1String("card"))
        return QStringLiteral("Card / Bank Reversal");
    if (code == QLatin1String("upi"))
        return QStringLiteral("UPI");
    if (code == QLatin1String("store_credit"))
        return QStringLiteral("Store Credit");
    return code;
}


}
