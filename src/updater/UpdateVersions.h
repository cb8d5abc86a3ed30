#pragma once

#include <QString>
#include <QStringList>

// Version texts of the update feed and how they compare.
namespace UpdateVersions {
// True when candidate is newer than current: three whole-number parts, a
// part that is not a plain number counts as 0, a digits-only candidate N
// reads as N.0.0. Anything that cannot be compared is not newer.
bool isNewer(const QString& current, const QString& candidate);

// Every <sparkle:version> element, then every sparkle:version="…"
// attribute, in document order; repeats stay.
QStringList entries(const QString& feed);

// The first of the newest entries; empty for an empty list.
QString latest(const QStringList& entries);
int uniqueCount(const QStringList& entries);
}
