/*
 * Declares a QObject that QML can bind to but not create, holding the state of one address search.
 * The lookup comes in as a function returning a task, so the class does not depend on where the
 * addresses come from. State goes out through changed() and a chosen address through picked().
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

// The postcode search row of the new-address form: looks the postcode up
// and offers the addresses found; picking one hands it to the form.
class PostcodeFinder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the address panel")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QStringList resultLabels READ resultLabels NOTIFY changed)
    Q_PROPERTY(int chosenIndex READ chosenIndex NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString resultsHint READ resultsHint NOTIFY changed)
public:
    using Lookup = std::function<QCoro::Task<QVariantMap>(QString)>;
    static constexpr int kMaxLength = 9;

    explicit PostcodeFinder(Lookup lookup, QObject* parent = nullptr);

    QString query() const { return m_query; }
    // Keeps letters (in capitals), digits and spaces, at most 9.
    void setQuery(const QString& text);
    bool searching() const { return m_searching; }
    bool available() const { return m_available; }
    QStringList resultLabels() const;
    QVariantList results() const { return m_results; }
    int chosenIndex() const { return m_chosen; }
    QString errorText() const { return m_error; }
    QString buttonText() const;
    QString resultsHint() const;

    // Can be awaited until the search ends; search() starts the same work for QML without waiting.
    QCoro::Task<> find();
    Q_INVOKABLE void search();
    Q_INVOKABLE void pick(int index);

signals:
    void changed();
    void picked(const QVariantMap& entry);

private:
    Lookup m_lookup;
    QString m_query;
    bool m_searching = false;
    bool m_available = true;
    QVariantList m_results;
    // An index into m_results, or -1 for no choice; it is reset whenever find() empties the list.
    int m_chosen = -1;
    QString m_error;
    // Number of the newest search; find() compares its own copy with it after the wait.
    quint64 m_sequence = 0;
};
