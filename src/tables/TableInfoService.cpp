/*
 * Reads one stored table record at construction and keeps it for the getters. A missing key leaves
 * the fields empty silently; a record that does not read leaves them empty too, with a warning in
 * the log.
 */
#include "TableInfoService.h"

#include "Preferences.h"

#include <QDebug>
#include <QJsonDocument>

TableInfoService::TableInfoService(Preferences& preferences, QObject* parent)
    : QObject(parent)
{
    const QString key = QStringLiteral("table_details");
    if (!preferences.contains(key))
        return;
    const QString stored = preferences.getString(key);
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &parseError);
    QString error;
    const auto table = document.isObject()
        ? QrTable::TableModel::fromJson(document.object(), &error)
        : std::nullopt;
    if (!table) {
        // The model's own error wins. Otherwise a null document means the text did not parse,
        // while a parsed array gets "not a JSON object".
        if (error.isEmpty())
            error = document.isNull() ? parseError.errorString() : QStringLiteral("not a JSON object");
        qWarning().noquote() << QStringLiteral("Error loading stored table info: ") + error;
        return;
    }
    m_selectedTable = table;
    m_tableName = table->name;
    m_branchName = table->branchName;
}
