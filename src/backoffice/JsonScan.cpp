#include "JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <functional>

namespace {

// A walk over valid JSON text calling back for every object and number.
class Walker {
public:
    using OnObject = std::function<void(const QString& path, const QStringList& names)>;
    using OnNumber = std::function<void(const QString& path, const QByteArray& token)>;

    Walker(const QByteArray& text, OnObject onObject, OnNumber onNumber)
        : m_text(text)
        , m_onObject(std::move(onObject))
        , m_onNumber(std::move(onNumber))
    {
    }

    void value(const QString& path)
    {
        space();
        if (m_pos >= m_text.size())
            return;
        const char c = m_text[m_pos];
        if (c == '{')
            object(path);
        else if (c == '[')
            array(path);
        else if (c == '"')
            string();
        else
            scalar(path);
    }

private:
    void space()
    {
        while (m_pos < m_text.size() && QByteArrayView(" \t\r\n").contains(m_text[m_pos]))
            ++m_pos;
    }

    QString string()
    {
        const qsizetype start = m_pos;
        for (++m_pos; m_pos < m_text.size() && m_text[m_pos] != '"'; ++m_pos)
            if (m_text[m_pos] == '\\')
                ++m_pos;
        ++m_pos;
        const QJsonDocument doc
            = QJsonDocument::fromJson("[" + m_text.mid(start, m_pos - start) + "]");
        return doc.array().first().toString();
    }

    void object(const QString& path)
    {
        ++m_pos;
        QStringList names;
        for (;;) {
            space();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                break;
            const QString name = string();
            names << name;
            space();
            ++m_pos; // ':'
            value(path.isEmpty() ? name : path + QLatin1Char('.') + name);
            space();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
                ++m_pos;
        }
        ++m_pos; // '}'
        if (m_onObject)
            m_onObject(path, names);
    }

    void array(const QString& path)
    {
        ++m_pos;
        for (int i = 0;; ++i) {
            space();
            if (m_pos >= m_text.size() || m_text[m_pos] == ']')
                break;
            value(path + QStringLiteral("[%1]").arg(i));
            space();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
                ++m_pos;
        }
        ++m_pos; // ']'
    }

    void scalar(const QString& path)
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !QByteArrayView(",}] \t\r\n").contains(m_text[m_pos]))
            ++m_pos;
        const QByteArray token = m_text.mid(start, m_pos - start);
        if (m_onNumber && !token.isEmpty()
            && (token[0] == '-' || (token[0] >= '0' && token[0] <= '9')))
            m_onNumber(path, token);
    }

    const QByteArray& m_text;
    qsizetype m_pos = 0;
    OnObject m_onObject;
    OnNumber m_onNumber;
};

} // namespace

namespace JsonScan {

QSet<QString> wholeDecimals(const QByteArray& body)
{
    QSet<QString> paths;
    Walker(body, nullptr, [&](const QString& path, const QByteArray& token) {
        if (!token.contains('.') && !token.contains('e') && !token.contains('E'))
            return;
        const double value = token.toDouble();
        if (std::isfinite(value) && std::trunc(value) == value)
            paths.insert(path);
    }).value(QString());
    return paths;
}

QStringList memberOrder(const QByteArray& body, const QString& path)
{
    QStringList names;
    Walker(
        body,
        [&](const QString& at, const QStringList& members) {
            if (at == path)
                names = members;
        },
        nullptr)
        .value(QString());
    return names;
}

} // namespace JsonScan
