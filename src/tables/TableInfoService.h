/*
 * Holds one optional table record with its name and branch name, for bindings and for C++ callers.
 * The constructor fills all three together or leaves them all empty.
 */
#pragma once

#include "QrTable.h"

#include <QObject>
#include <QString>

#include <optional>

class Preferences;

// The QR table record stored under "table_details", loaded once at start;
// it never writes.
class TableInfoService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString tableName READ tableName NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
public:
    // The preferences are read during construction only; no reference to them is kept.
    explicit TableInfoService(Preferences& preferences, QObject* parent = nullptr);

    const std::optional<QrTable::TableModel>& selectedTable() const { return m_selectedTable; }
    QString tableName() const { return m_tableName; }
    QString branchName() const { return m_branchName; }

signals:
    void changed();

private:
    std::optional<QrTable::TableModel> m_selectedTable;
    QString m_tableName;
    QString m_branchName;
};
