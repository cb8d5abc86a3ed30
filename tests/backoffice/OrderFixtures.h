#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The back-office answers kept beside the tests, and changes made to them
// by path ("data.order_items.0.quantity"; an undefined value removes the key).
namespace OrderFixtures {

inline QJsonObject load(const QString& name)
{
    QFile file(QStringLiteral(BRELVO_ORDER_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QJsonValue patched(const QJsonValue& node, QStringList path, const QJsonValue& value)
{
    if (path.isEmpty())
        return value;
    const QString step = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int i = step.toInt();
        array[i] = patched(array[i], path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty() && value.isUndefined())
        object.remove(step);
    else
        object.insert(step, patched(object.value(step), path, value));
    return object;
}

inline QJsonObject patched(const QString& name, const QString& path, const QJsonValue& value)
{
    const QJsonObject answer = load(name);
    return path.isEmpty() ? answer
                          : patched(answer, path.split(QLatin1Char('.')), value).toObject();
}

// The answer as text. A text value "#57.0" is written as the bare number
// 57.0: Qt's JSON values cannot hold a whole number written as a decimal.
inline QByteArray text(const QString& name, const QString& path, const QJsonValue& value)
{
    QByteArray body = QJsonDocument(patched(name, path, value)).toJson(QJsonDocument::Compact);
    if (value.isString() && value.toString().startsWith(QLatin1Char('#')))
        body.replace("\"" + value.toString().toUtf8() + "\"", value.toString().mid(1).toUtf8());
    return body;
}

} // namespace OrderFixtures
