#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The menu's category as the back office's category list describes it.
struct Category {
    QString id;
    QString name;
    QString description;
    QString cover;
    QString status; // "5" active, "10" inactive
    std::optional<QString> taxType;
    std::optional<QJsonObject> taxGroup;
    int displayOrder = 0;

    // None with the offending key in error when a value has the wrong kind.
    static std::optional<Category> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// One cached sub-category of a category.
struct SubCategoryInfo {
    int id = 0;
    QString name;
    int order = 1;
    std::optional<int> kitchenId;

    // Never fails: unreadable values give the defaults.
    static SubCategoryInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
