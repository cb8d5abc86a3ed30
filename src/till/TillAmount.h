#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The till's money fields: what they keep of the text typed and how it reads.
class TillAmount : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TillAmount(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The leading digits, at most one point and two decimals; the rest goes.
    static QString keep(const QString& text);
    // The trimmed text as a number; none when it is none.
    static std::optional<double> read(const QString& text);
    // An optional text trimmed; none when nothing is left.
    static std::optional<QString> optionalText(const QString& text);

    Q_INVOKABLE QString filter(const QString& text) const { return keep(text); }
    // The fields' prefix: the outlet's currency symbol and a space.
    Q_INVOKABLE QString prefix() const;
};
