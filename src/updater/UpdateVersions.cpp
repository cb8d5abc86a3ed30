/*
 * Collects version strings from feed text and compares them part by part as numbers. latest()
 * walks a list with isNewer(), the same ordering that can judge a candidate against the current
 * version. Parts that are not plain numbers count as 0, so odd input does not stop a comparison.
 */
#include "UpdateVersions.h"

#include <QDebug>
#include <QRegularExpression>

#include <array>

namespace {
// A plain whole number reads as itself; "5+12", "5-beta" or one too large
// for 64 bits count as 0.
qint64 updateVersionPart(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+$"));
    if (!plain.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

QStringList updateVersionCaptures(const QString& feed, const QRegularExpression& pattern)
{
    QStringList found;
    for (auto it = pattern.globalMatch(feed); it.hasNext();)
        found << it.next().captured(1);
    return found;
}
}

bool UpdateVersions::isNewer(const QString& current, const QString& candidate)
{
    if (current == candidate)
        return false;
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    // A candidate without dots is compared with the first part of the current version only: "2" is
    // newer than "1.9.0" but not than "2.1.0".
    if (digitsOnly.match(candidate).hasMatch()) {
        bool ok = false;
        const qint64 major = candidate.toLongLong(&ok);
        if (!ok) {
            qInfo().noquote() << "Error comparing versions: " + candidate
                    + QStringLiteral(" is not a 64-bit whole number");
            return false;
        }
        return updateVersionPart(current.split(QLatin1Char('.')).first()) < major;
    }
    const QStringList a = current.split(QLatin1Char('.'));
    const QStringList b = candidate.split(QLatin1Char('.'));
    // The first differing part decides, and missing parts count as 0. From "1.2.9" to "1.10.0" the
    // second parts give 10 > 2, so it is newer. A fourth part is ignored.
    for (int i = 0; i < 3; ++i) {
        const qint64 mine = i < a.size() ? updateVersionPart(a[i]) : 0;
        const qint64 theirs = i < b.size() ? updateVersionPart(b[i]) : 0;
        if (theirs != mine)
            return theirs > mine;
    }
    return false;
}

QStringList UpdateVersions::entries(const QString& feed)
{
    static const QRegularExpression element(
        QStringLiteral("<sparkle:version>([^<]+)</sparkle:version>"));
    static const QRegularExpression attribute(QStringLiteral("sparkle:version=\"([^\"]+)\""));
    // Element versions come before attribute versions whatever their place in the feed, and a
    // version given both ways appears twice.
    return updateVersionCaptures(feed, element) + updateVersionCaptures(feed, attribute);
}

QString UpdateVersions::latest(const QStringList& entries)
{
    QString best;
    // The first entry is taken unseen, and equal ones do not replace it. An empty list gives a
    // null string.
    for (const QString& entry : entries)
        if (best.isNull() || isNewer(best, entry))
            best = entry;
    return best;
}

int UpdateVersions::uniqueCount(const QStringList& entries)
{
    // Distinct by text, not by value: "1.0" and "1.0.0" count as two.
    QStringList distinct = entries;
    distinct.removeDuplicates();
    return int(distinct.size());
}
