#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the members of one answer object by their kinds and collects what
// is missing or of another kind, so a reader can refuse the whole object
// (or keep what it could read) and say why.
class ReturnJsonReader {
public:
    ReturnJsonReader(const QJsonObject& object, QString where);

    // A JSON number without a fraction.
    std::optional<qint64> integer(const QString& key);
    std::optional<double> number(const QString& key);
    std::optional<QString> text(const QString& key);
    std::optional<bool> flag(const QString& key);
    std::optional<QJsonObject> object(const QString& key);
    std::optional<QJsonArray> list(const QString& key);
    // Absent and null are accepted; another kind is not.
    void optionalInteger(const QString& key);
    void optionalText(const QString& key);

    bool ok() const { return m_problems.isEmpty(); }
    QString error() const; // "" when ok
    void addProblem(const QString& problem) { m_problems << problem; }

private:
    bool check(const QString& key, bool ofKind, const char* kind);

    QJsonObject m_object;
    QString m_where;
    QStringList m_problems;
};
