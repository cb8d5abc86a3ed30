#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace labelprint {

// One label template, sent by the back office or built in. Its id is what
// the label layouts switch on.
struct LabelTemplate {
    QString id;
    QString name;
    QString description;
    bool isFssaiCompliant = false;
    QStringList supportedSizes; // label size ids
    std::optional<QString> thumbnailUrl;

    // None, with the offending key in error, when "id", "name" or
    // "description" is not text or another key holds the wrong kind.
    static std::optional<LabelTemplate> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // The five templates of the terminal, in the order they are offered.
    static QList<LabelTemplate> getDefaultTemplates();

    // "LabelTemplate(id: simple, name: Simple, FSSAI: false)".
    QString toString() const;

    // Templates are the same template when their ids are.
    bool operator==(const LabelTemplate& other) const { return id == other.id; }
};

inline size_t qHash(const LabelTemplate& t, size_t seed = 0)
{
    return ::qHash(t.id, seed);
}

} // namespace labelprint
