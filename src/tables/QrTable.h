#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The table a QR menu belongs to; not the dining table of the floor.
namespace QrTable {

struct TableModel {
    qint64 id = 0;
    QString name;
    QString slug;
    qint64 size = 0;
    QString qrCode;
    qint64 branchId = 0;
    QString branchName;
    qint64 status = 0;
    QString qr;
    QString branchAddress;
    QString branchPhone;

    // Strict: a value of another kind fails, with the key in error.
    static std::optional<TableModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    // The eleven keys in their order.
    QByteArray toJsonText() const;
};

} // namespace QrTable
