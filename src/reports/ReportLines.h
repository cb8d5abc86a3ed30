#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The entries of a report printout's printable line list: text with its
// "align", "bold" and "size" styles, as the receipt renderer reads them.
namespace ReportLines {

QVariantMap centred(const QString& text, bool bold = false, int size = 1);
// "left|right": the right part flush with the line end.
QVariantMap split(const QString& left, const QString& right, bool bold = false);
// Left-aligned and unwrapped; bold given explicitly either way.
QVariantMap plain(const QString& text, bool bold);
// Left-aligned with an empty style map.
QVariantMap plain(const QString& text);
// width "-" characters.
QVariantMap rule(int width);
// Paper fed before the cut.
QVariantMap feed();

// What every report printout starts with: the tenant's name (else the
// branch's), large, and the branch address, each only when known.
QVariantList storeHeading(const QString& name, const QString& address);
QVariantList storeHeading();
// The tenant's name, else the branch's.
QString storeName();

}
