#include "DotEnv.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {
std::optional<QHash<QString, QString>>& values()
{
    static std::optional<QHash<QString, QString>> loaded;
    return loaded;
}

QString unescapeDoubleQuoted(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case '"':
            out += QLatin1Char('"');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += QLatin1Char('\\');
            out += next;
            break;
        }
    }
    return out;
}

// The closing quote's index, skipping escaped quotes inside double quotes.
qsizetype closingQuote(QStringView text, QChar quote)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (quote == QLatin1Char('"') && text[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (text[i] == quote)
            return i;
    }
    return -1;
}

QString parseValue(QStringView raw)
{
    const QStringView value = raw.trimmed();
    if (value.isEmpty())
        return QString();
    const QChar first = value.front();
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        const qsizetype end = closingQuote(value, first);
        if (end > 0) {
            const QStringView inner = value.mid(1, end - 1);
            return first == QLatin1Char('"') ? unescapeDoubleQuoted(inner) : inner.toString();
        }
        // An unterminated quote is kept as written.
        return value.toString();
    }
    // Unquoted: a "#" after whitespace starts a comment.
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('#') && value[i - 1].isSpace())
            return value.left(i).trimmed().toString();
    }
    return value.toString();
}
}

EnvironmentNotLoaded::EnvironmentNotLoaded()
    : std::runtime_error("NotInitializedError: the environment file was never loaded")
{
}

QHash<QString, QString> DotEnv::parse(const QString& text)
{
    static const QRegularExpression keyRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    QHash<QString, QString> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringView view = QStringView(line).trimmed();
        if (view.isEmpty() || view.startsWith(QLatin1Char('#')))
            continue;
        if (view.startsWith(QLatin1String("export ")))
            view = view.mid(7).trimmed();
        const qsizetype eq = view.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = view.left(eq).trimmed().toString();
        if (!keyRe.match(key).hasMatch())
            continue;
        out.insert(key, parseValue(view.mid(eq + 1)));
    }
    return out;
}

bool DotEnv::load(const QString& path, QString* error)
{
    values().reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.exists() ? file.errorString() : QStringLiteral("file not found");
        return false;
    }
    values() = parse(QString::fromUtf8(file.readAll()));
    return true;
}

void DotEnv::loadFromText(const QString& text)
{
    values() = parse(text);
}

void DotEnv::unload()
{
    values().reset();
}

bool DotEnv::isLoaded()
{
    return values().has_value();
}

QString DotEnv::get(const QString& key, const QString& fallback)
{
    if (!values())
        throw EnvironmentNotLoaded();
    const auto it = values()->constFind(key);
    return it == values()->cend() ? fallback : *it;
}

bool DotEnv::contains(const QString& key)
{
    if (!values())
        throw EnvironmentNotLoaded();
    return values()->contains(key);
}
