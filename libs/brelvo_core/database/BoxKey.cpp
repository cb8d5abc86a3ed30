/*
 * Converts box keys to and from QVariant and text; values that cannot be a key become an invalid
 * one.
 */
#include "BoxKey.h"

#include "VariantRead.h"

#include <cmath>

BoxKey BoxKey::fromVariant(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return BoxKey(value.toString());
    if (VariantRead::isInteger(value))
        return BoxKey(value.toLongLong());
    if (VariantRead::isReal(value)) {
        const double d = value.toDouble();
        // The bound stays below 2^53, up to which doubles hold every integer exactly: 3.0 gives
        // key 3, while 3.5 gives none.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
            return BoxKey(qint64(d));
    }
    return {};
}

QString BoxKey::toString() const
{
    return isInt() ? QString::number(m_int) : m_text;
}

QVariant BoxKey::toVariant() const
{
    if (isInt())
        return QVariant(m_int);
    if (isText())
        return QVariant(m_text);
    return {};
}
