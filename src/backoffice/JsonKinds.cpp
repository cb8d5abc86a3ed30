#include "JsonKinds.h"

#include "JsonRead.h"
#include "JsonScan.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

JsonKindError::JsonKindError(const QString& path, const QString& expected, const QString& got)
    : JsonKindError(path, QStringLiteral("expected %1, got %2").arg(expected, got), true)
{
}

JsonKindError::JsonKindError(const QString& path, const QString& detail, bool)
    : std::runtime_error(QStringLiteral("Type error at \"%1\": %2").arg(path, detail).toStdString())
    , m_path(path)
    , m_detail(detail)
    , m_text(QStringLiteral("Type error at \"%1\": %2").arg(path, detail))
{
}

JsonKindError JsonKindError::within(const QString& outer) const
{
    const QString joined
        = m_path.startsWith(QLatin1Char('[')) ? outer + m_path : outer + QLatin1Char('.') + m_path;
    return JsonKindError(joined, m_detail, true);
}

namespace JsonKinds {

namespace {
    thread_local QStringList t_path;
    thread_local const QSet<QString>* t_wholeDecimals = nullptr;
}

DecimalScope::DecimalScope(const QByteArray& body)
    : m_paths(JsonScan::wholeDecimals(body))
    , m_previous(t_wholeDecimals)
{
    t_wholeDecimals = &m_paths;
}

DecimalScope::~DecimalScope()
{
    t_wholeDecimals = m_previous;
}

PathStep::PathStep(const QString& segment)
{
    t_path.append(segment);
}

PathStep::~PathStep()
{
    t_path.removeLast();
}

bool writtenAsDecimal(const QString& key)
{
    if (!t_wholeDecimals || t_wholeDecimals->isEmpty())
        return false;
    return t_wholeDecimals->contains(
        t_path.isEmpty() ? key : t_path.join(QLatin1Char('.')) + QLatin1Char('.') + key);
}

std::optional<QString> textForm(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isInteger(v) && writtenAsDecimal(key))
        return QString::number(v.toInteger()) + QStringLiteral(".0");
    return textForm(v);
}

qint64 lenientWhole(const QJsonObject& o, const QString& key)
{
    return writtenAsDecimal(key) ? 0 : lenientWhole(o.value(key));
}

bool isNull(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

bool isInteger(const QJsonValue& value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

QString kindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return isInteger(value) ? QStringLiteral("an integer") : QStringLiteral("a decimal number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("a map");
    }
    return QStringLiteral("an unknown value");
}

void fail(const QString& key, const QString& expected, const QJsonValue& got)
{
    fail(key, expected, kindName(got));
}

void fail(const QString& key, const QString& expected, const QString& got)
{
    throw JsonKindError(key, expected, got);
}

std::optional<QString> textForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (isInteger(value))
            return QString::number(value.toInteger());
        QString t = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))
            && std::isfinite(value.toDouble()))
            t += QStringLiteral(".0");
        return t;
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

std::optional<qint64> integer(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!isInteger(v) || writtenAsDecimal(key))
        fail(key, QStringLiteral("an integer"),
            isInteger(v) ? QStringLiteral("a decimal number") : kindName(v));
    return v.toInteger();
}

std::optional<qint64> truncated(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!v.isDouble())
        fail(key, QStringLiteral("a number"), v);
    const std::optional<qint64> whole = wholePart(v.toDouble());
    if (!whole)
        fail(key, QStringLiteral("a number"), QStringLiteral("a number out of range"));
    return whole;
}

std::optional<QString> text(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!v.isString())
        fail(key, QStringLiteral("text"), v);
    return v.toString();
}

QString text(const QJsonObject& o, const QString& key, const QString& fallback)
{
    return text(o, key).value_or(fallback);
}

double number(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return 0;
    if (!v.isDouble())
        fail(key, QStringLiteral("a number"), v);
    return v.toDouble();
}

std::optional<bool> flag(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!v.isBool())
        fail(key, QStringLiteral("a boolean"), v);
    return v.toBool();
}

std::optional<QJsonObject> object(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!v.isObject())
        fail(key, QStringLiteral("a map"), v);
    return v.toObject();
}

std::optional<QJsonArray> list(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!v.isArray())
        fail(key, QStringLiteral("a list"), v);
    return v.toArray();
}

QList<QJsonObject> objects(const QJsonObject& o, const QString& key)
{
    QList<QJsonObject> out;
    const QJsonArray items = list(o, key).value_or(QJsonArray());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].isObject())
            fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("a map"), items[i]);
        out << items[i].toObject();
    }
    return out;
}

QList<QJsonObject> readableObjects(const QJsonObject& o, const QString& key, const QString& tag)
{
    return readableListWith(o, key, tag, [](const QJsonObject& item) { return item; });
}

void logSkipped(const QString& tag, const QString& entry, const QString& why)
{
    qWarning().noquote() << tag + QStringLiteral(" Skipping unreadable entry \"%1\": %2").arg(entry, why);
}

std::optional<qint64> wholePart(double number)
{
    return VariantRead::wholePart(number);
}

std::optional<double> decimalFromText(const QJsonValue& value)
{
    const std::optional<QString> t = textForm(value);
    return t ? JsonRead::real(QJsonValue(*t)) : std::nullopt;
}

std::optional<double> lenientDecimal(const QJsonValue& value)
{
    return JsonRead::real(value);
}

std::optional<qint64> lenientRoundedInteger(const QJsonValue& value)
{
    if (isInteger(value))
        return value.toInteger();
    if (value.isDouble()) {
        const double d = std::round(value.toDouble()); // halves away from zero
        if (!std::isfinite(d) || std::abs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

qint64 lenientWhole(const QJsonValue& value)
{
    if (isInteger(value))
        return value.toInteger();
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace JsonKinds
