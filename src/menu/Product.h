#pragma once

#include <QJsonValue>

// The menu's product record. Only the spice reading is here yet: the order
// details read a line's spice level with it.
struct Product {
    // 0 to 5 from any JSON value: a number loses its fraction, anything else
    // is read as integer text (null as empty); unreadable or negative gives 0,
    // above 5 gives 5.
    static int parseSpice(const QJsonValue& value);
};
