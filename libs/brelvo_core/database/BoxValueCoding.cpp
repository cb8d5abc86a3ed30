// A value's stored form: checked against the box's type, CBOR, sealed
// for an encrypted box; and read back the same way.
#include "Box.h"

#include "Crypto.h"

#include <QCborValue>

namespace {

bool typeAccepts(BoxValueType type, const QCborValue& v)
{
    switch (type) {
    case BoxValueType::Any:
        return true;
    case BoxValueType::Map:
        return v.isMap();
    case BoxValueType::Integer:
        return v.isInteger();
    case BoxValueType::Text:
        return v.isString();
    }
    return false;
}

QString typeName(BoxValueType type)
{
    switch (type) {
    case BoxValueType::Any:
        return QStringLiteral("any");
    case BoxValueType::Map:
        return QStringLiteral("map");
    case BoxValueType::Integer:
        return QStringLiteral("integer");
    case BoxValueType::Text:
        return QStringLiteral("text");
    }
    return {};
}

} // namespace

BoxResult<QVariant> Box::decodeStored(
    const QByteArray& stored, const QByteArray& cipherKey, BoxValueType type)
{
    QByteArray blob = stored;
    if (!cipherKey.isEmpty()) {
        const auto opened = Crypto::open(cipherKey, blob);
        if (!opened)
            return BoxResult<QVariant>::failure(QStringLiteral("cannot be decrypted"));
        blob = *opened;
    }
    QCborParserError perr;
    const QCborValue cbor = QCborValue::fromCbor(blob, &perr);
    if (perr.error != QCborError::NoError)
        return BoxResult<QVariant>::failure(perr.errorString());
    if (!typeAccepts(type, cbor))
        return BoxResult<QVariant>::failure(QStringLiteral("not a %1 value").arg(typeName(type)));
    return BoxResult<QVariant>(cbor.toVariant());
}

BoxEncoder Box::encoder() const
{
    BoxEncoder e;
    e.m_name = m_name;
    e.m_type = m_type;
    e.m_cipherKey = m_cipherKey;
    return e;
}

BoxStatus BoxEncoder::encode(const Box::EntryList& puts, QList<BoxEncodedEntry>* out) const
{
    out->reserve(out->size() + puts.size());
    for (const auto& [key, value] : puts) {
        if (!key.isValid())
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\": key must be an integer or a text").arg(m_name));
        if (key.isInt() && key.toInt() < 0)
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\": integer keys must not be negative (%2)")
                    .arg(m_name)
                    .arg(key.toInt()));
        const QCborValue cbor = QCborValue::fromVariant(value);
        if (!typeAccepts(m_type, cbor))
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\" takes %2 values; key %3 was given another type")
                    .arg(m_name, typeName(m_type), key.toString()));
        QByteArray blob = cbor.toCbor();
        if (!m_cipherKey.isEmpty()) {
            blob = Crypto::seal(m_cipherKey, blob);
            if (blob.isEmpty())
                return BoxStatus::failure(
                    QStringLiteral("Box \"%1\": encryption failed").arg(m_name));
        }
        // Memory holds what a later reopening would read back.
        out->append({ key, blob, cbor.toVariant() });
    }
    return BoxStatus::success();
}
