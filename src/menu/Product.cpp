#include "Product.h"

#include <QString>

#include <algorithm>
#include <cmath>

int Product::parseSpice(const QJsonValue& value)
{
    qint64 level = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        level = std::isfinite(d) ? qint64(std::clamp(std::trunc(d), -1.0, 6.0)) : 0;
    } else {
        QString text;
        if (value.isString())
            text = value.toString();
        else if (value.isBool())
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        bool ok = false;
        level = text.toLongLong(&ok);
        if (!ok)
            level = 0;
    }
    return int(std::clamp<qint64>(level, 0, 5));
}
