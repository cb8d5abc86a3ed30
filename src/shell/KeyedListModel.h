#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <type_traits>

// A list model refreshed by matching rows on a key: a refresh removes,
// inserts, moves and changes only the rows that differ, so the views keep
// every other row's delegate (and whatever it has open) instead of making
// them all again after a reset.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Makes rows equal to next. Rows with the same key are the same row;
    // a key that appears twice names two rows, matched in order.
    template <typename Row, typename KeyOf, typename Same = std::equal_to<Row>>
    void replaceRows(QList<Row>& rows, const QList<Row>& next, KeyOf keyOf,
        const QList<int>& roles = {}, Same same = {})
    {
        using Key = std::decay_t<decltype(keyOf(next.first()))>;
        QList<Key> keys;
        keys.reserve(rows.size());
        for (const Row& row : rows)
            keys.append(keyOf(row));
        QList<Key> nextKeys;
        nextKeys.reserve(next.size());
        for (const Row& row : next)
            nextKeys.append(keyOf(row));

        // Rows whose key is gone, or one more of a key than the new rows
        // hold, leave first: from the end, a run at a time.
        QHash<Key, qsizetype> wanted;
        for (const Key& key : nextKeys)
            ++wanted[key];
        QList<bool> keep(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            qsizetype& left = wanted[keys[i]];
            keep[i] = left > 0;
            if (left > 0)
                --left;
        }
        for (qsizetype last = rows.size() - 1; last >= 0; --last) {
            if (keep[last])
                continue;
            qsizetype first = last;
            while (first > 0 && !keep[first - 1])
                --first;
            beginRemoveRows({}, int(first), int(last));
            rows.remove(first, last - first + 1);
            keys.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }

        // Every row left is wanted: walk the new order, bringing each row
        // up to its place or inserting the new ones, a run at a time.
        const auto foundFrom = [&keys](qsizetype from, const Key& key) {
            for (qsizetype j = from; j < keys.size(); ++j) {
                if (keys[j] == key)
                    return j;
            }
            return qsizetype(-1);
        };
        for (qsizetype i = 0; i < next.size(); ++i) {
            const qsizetype j = foundFrom(i, nextKeys[i]);
            if (j < 0) {
                qsizetype end = i + 1;
                while (end < next.size() && foundFrom(i, nextKeys[end]) < 0)
                    ++end;
                beginInsertRows({}, int(i), int(end - 1));
                for (qsizetype k = i; k < end; ++k) {
                    rows.insert(k, next[k]);
                    keys.insert(k, nextKeys[k]);
                }
                endInsertRows();
                i = end - 1;
                continue;
            }
            if (j != i) {
                beginMoveRows({}, int(j), int(j), {}, int(i));
                rows.move(j, i);
                keys.move(j, i);
                endMoveRows();
            }
            if (!same(rows[i], next[i])) {
                rows[i] = next[i];
                emit dataChanged(index(int(i)), index(int(i)), roles);
            }
        }
    }
};
