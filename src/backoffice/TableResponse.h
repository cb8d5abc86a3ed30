#pragma once

#include "TableModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The answer of the tables-by-section read: "data" must be a list; a table
// in it that cannot be read is skipped and logged.
struct TableResponse {
    QList<TableModel> data;

    static std::optional<TableResponse> fromJson(
        const QJsonObject& answer, QString* error = nullptr);
};
