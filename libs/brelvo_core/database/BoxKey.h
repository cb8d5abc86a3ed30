#pragma once

#include <QString>
#include <QVariant>

#include <concepts>

// A box key: a non-negative integer or a text. Integer keys order before text
// keys; integers numerically, texts by UTF-16 code units.
class BoxKey {
public:
    BoxKey() = default; // invalid
    template <std::integral T>
    BoxKey(T value)
        : m_kind(Kind::Integer)
        , m_int(qint64(value))
    {
    }
    BoxKey(const QString& text)
        : m_kind(Kind::Text)
        , m_text(text)
    {
    }
    BoxKey(const char* text)
        : m_kind(Kind::Text)
        , m_text(QString::fromUtf8(text))
    {
    }
    BoxKey(QLatin1StringView text)
        : m_kind(Kind::Text)
        , m_text(text)
    {
    }

    // Integers (and whole doubles) give integer keys, strings text keys;
    // anything else gives an invalid key.
    static BoxKey fromVariant(const QVariant& value);

    bool isValid() const { return m_kind != Kind::Invalid; }
    bool isInt() const { return m_kind == Kind::Integer; }
    bool isText() const { return m_kind == Kind::Text; }
    qint64 toInt() const { return m_int; }
    const QString& text() const { return m_text; }
    // Decimal text of an integer key, or the text key itself.
    QString toString() const;
    QVariant toVariant() const;

    friend bool operator==(const BoxKey& a, const BoxKey& b)
    {
        return a.m_kind == b.m_kind && a.m_int == b.m_int && a.m_text == b.m_text;
    }
    friend bool operator<(const BoxKey& a, const BoxKey& b)
    {
        if (a.m_kind != b.m_kind)
            return a.m_kind < b.m_kind;
        return a.isInt() ? a.m_int < b.m_int : a.m_text < b.m_text;
    }

private:
    enum class Kind { Invalid, Integer, Text };
    Kind m_kind = Kind::Invalid;
    qint64 m_int = 0;
    QString m_text;
};
