#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QList>

#include <optional>

// What the product pull needs of a page to ask for the next one, read from
// the answer's bytes far faster than Qt's decode: how many rows "data" has,
// each row's "id", and "meta"."last_page". Qt's decode then runs off the
// pull's path. Only a page written in the plain way is scanned; anything
// else (an unusual number, an escaped key, deep nesting, anything Qt might
// read otherwise or refuse) gives none, and the page is decoded as before.
struct ProductPageScan {
    // Per row of "data": its "id" as Qt would read it (undefined when the
    // row has none); none when the row is not a map.
    QList<std::optional<QJsonValue>> ids;
    // "meta"."last_page"; undefined when "meta" is no map or lacks it.
    QJsonValue lastPage = QJsonValue(QJsonValue::Undefined);

    // The page when the body is a single JSON map whose "data" is a list and
    // which Qt reads to the same rows, ids and last page.
    static std::optional<ProductPageScan> scan(QByteArrayView body);
};
