#pragma once

#include <QJsonArray>
#include <QString>

// One variation group of the product as the sheet shows it.
struct SheetSection {
    enum class Kind { MultiSelect, Crust, Primary, Other };
    QString group; // the variation group's name, as sent
    QString type; // attribute name of its first option, or "Option"
    Kind kind = Kind::Other;
    QString title;
    bool required = false;
    bool hidden = false; // a box weight group
    QJsonArray options;
};
