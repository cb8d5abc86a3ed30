#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

// A back-office answer value of the wrong kind. The read of the whole record
// stops here; the text names the key (with its path inside nested records).
class JsonKindError : public std::runtime_error {
public:
    JsonKindError(const QString& path, const QString& expected, const QString& got);
    QString path() const { return m_path; }
    QString text() const { return m_text; }
    // The same error one level further out ("order_items[2]" + ".quantity").
    JsonKindError within(const QString& outer) const;

private:
    JsonKindError(const QString& path, const QString& detail, bool);
    QString m_path;
    QString m_detail;
    QString m_text;
};

// Strict readers of the order answer models: each accepts the kinds its rule
// names and throws JsonKindError on any other. Null and absent are alike.
namespace JsonKinds {

bool isNull(const QJsonValue& value); // null or absent
bool isInteger(const QJsonValue& value); // a JSON number written without a fraction
QString kindName(const QJsonValue& value);
[[noreturn]] void fail(const QString& key, const QString& expected, const QJsonValue& got);
[[noreturn]] void fail(const QString& key, const QString& expected, const QString& got);

// Text form of any value: an integer as digits, a decimal number in its
// shortest form with at least one fractional digit ("12.0"), true/false;
// nothing for null or absent.
std::optional<QString> textForm(const QJsonValue& value);

// integer: a JSON integer (5.0 and "5" fail).
std::optional<qint64> integer(const QJsonObject& o, const QString& key);
// truncated: any JSON number cut to its whole part (text fails); a number
// beyond what an integer holds fails too.
std::optional<qint64> truncated(const QJsonObject& o, const QString& key);
// text: a JSON string.
std::optional<QString> text(const QJsonObject& o, const QString& key);
QString text(const QJsonObject& o, const QString& key, const QString& fallback);
// number: any JSON number, 0 when null or absent; text fails.
double number(const QJsonObject& o, const QString& key);
// flag: a JSON boolean.
std::optional<bool> flag(const QJsonObject& o, const QString& key);
// an object copy, or nothing.
std::optional<QJsonObject> object(const QJsonObject& o, const QString& key);
// a list, or nothing.
std::optional<QJsonArray> list(const QJsonObject& o, const QString& key);
// a list whose every element is an object (empty when null or absent).
QList<QJsonObject> objects(const QJsonObject& o, const QString& key);
// The maps of a list of records, one bad entry spoiling nothing: an element
// that is not a map is skipped and logged under the tag; the list itself
// must still be a list.
QList<QJsonObject> readableObjects(const QJsonObject& o, const QString& key, const QString& tag);
// Logs an entry of a list of records that was skipped.
void logSkipped(const QString& tag, const QString& entry, const QString& why);

// Never fail:
std::optional<qint64> wholePart(double number); // nothing beyond what an integer holds
std::optional<double> decimalFromText(const QJsonValue& value); // text form parsed
std::optional<double> lenientDecimal(const QJsonValue& value); // numbers, numeric text
std::optional<qint64> lenientRoundedInteger(const QJsonValue& value); // halves away from zero
qint64 lenientWhole(const QJsonValue& value); // whole numbers or whole-number text; else 0

// While one answer's text is read: Qt's JSON reader turns a whole number
// written as a decimal ("57.0") into an integer, so the readers learn from
// the text which ones were written so, by path.
class DecimalScope {
public:
    explicit DecimalScope(const QByteArray& body);
    ~DecimalScope();
    DecimalScope(const DecimalScope&) = delete;
    DecimalScope& operator=(const DecimalScope&) = delete;

private:
    QSet<QString> m_paths;
    const QSet<QString>* m_previous;
};

// The key of the object being read was written as a whole decimal number.
bool writtenAsDecimal(const QString& key);
std::optional<QString> textForm(const QJsonObject& o, const QString& key);
qint64 lenientWhole(const QJsonObject& o, const QString& key);

// Where the read is: the keys of the records it went into.
class PathStep {
public:
    explicit PathStep(const QString& segment);
    ~PathStep();
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;
};

// Runs a nested read, naming the outer key in any kind error.
template <class Fn> auto nested(const QString& outer, Fn&& read) -> decltype(read())
{
    try {
        PathStep step(outer);
        return read();
    } catch (const JsonKindError& e) {
        throw e.within(outer);
    }
}

// Reads each object of a list with the reader, naming the element in any
// kind error.
template <class Fn>
auto listWith(const QJsonObject& o, const QString& key, Fn&& read)
    -> QList<decltype(read(QJsonObject()))>
{
    QList<decltype(read(QJsonObject()))> out;
    const QList<QJsonObject> items = objects(o, key);
    for (qsizetype i = 0; i < items.size(); ++i)
        out << nested(QStringLiteral("%1[%2]").arg(key).arg(i), [&] { return read(items[i]); });
    return out;
}

// Reads each entry of a list of records with the reader, skipping (and
// logging under the tag) an entry that is not a map or that the reader
// refuses with a kind error or an error of its own: one bad row must not
// cost the rest. The key names the entries in the log ("data[1]").
template <class Fn>
auto readableEntries(const QJsonArray& items, const QString& key, const QString& tag, Fn&& read)
    -> QList<decltype(read(QJsonObject()))>
{
    QList<decltype(read(QJsonObject()))> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString entry = QStringLiteral("%1[%2]").arg(key).arg(i);
        if (!items[i].isObject()) {
            logSkipped(tag, entry, QStringLiteral("expected a map, got ") + kindName(items[i]));
            continue;
        }
        try {
            out << nested(entry, [&] { return read(items[i].toObject()); });
        } catch (const JsonKindError& e) {
            logSkipped(tag, entry, e.text());
        } catch (const std::runtime_error& e) {
            logSkipped(tag, entry, QString::fromUtf8(e.what()));
        }
    }
    return out;
}

// The same over the list under the key (none when null or absent; a value
// that is not a list fails the read).
template <class Fn>
auto readableListWith(const QJsonObject& o, const QString& key, const QString& tag, Fn&& read)
    -> QList<decltype(read(QJsonObject()))>
{
    return readableEntries(list(o, key).value_or(QJsonArray()), key, tag, std::forward<Fn>(read));
}

// The record of a reader that answers nothing with its reason, or the
// reason as an error, for the readers above.
template <class T> T refusedUnless(std::optional<T> read, const QString& why)
{
    if (!read)
        throw std::runtime_error(why.toStdString());
    return std::move(*read);
}

// Reads each object of a list with the reader R::read.
template <class R> QList<R> listOf(const QJsonObject& o, const QString& key)
{
    return listWith(o, key, [](const QJsonObject& item) { return R::read(item); });
}

// A record read with R::read, or nothing when null or absent.
template <class R> std::optional<R> record(const QJsonObject& o, const QString& key)
{
    const std::optional<QJsonObject> inner = object(o, key);
    if (!inner)
        return std::nullopt;
    return nested(key, [&] { return R::read(*inner); });
}

// The non-throwing face of a reader: the record, or nothing with the error.
template <class R, class Fn> std::optional<R> attempt(Fn&& read, QString* error)
{
    try {
        return read();
    } catch (const JsonKindError& e) {
        if (error)
            *error = e.text();
        return std::nullopt;
    }
}

} // namespace JsonKinds
