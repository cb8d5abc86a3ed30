/*
 * Picks single values out of the update feed with regular expressions instead of an XML parser,
 * and flattens release notes to text. The lookups are keyed by a version string and return nullopt
 * when nothing fits. Captured addresses are returned as written in the feed, with no entity
 * decoding.
 */
#include "UpdateFeed.h"

#include "UpdateVersions.h"

#include <QDebug>
#include <QRegularExpression>

std::optional<QString> UpdateFeed::releaseNotesUrl(const QString& feed, const QString& version)
{
    // The version comes from the feed: escaped, it can only ever match itself.
    const QRegularExpression pattern(QStringLiteral("<item>.*?<title>Version\\s+")
            + QRegularExpression::escape(version)
            + QStringLiteral("</title>.*?<sparkle:releaseNotesLink>(.*?)</sparkle:releaseNotesLink>"),
        QRegularExpression::DotMatchesEverythingOption);
    if (!pattern.isValid()) {
        qInfo().noquote() << "Error extracting release notes URL: " + pattern.errorString();
        return std::nullopt;
    }
    const QRegularExpressionMatch match = pattern.match(feed);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Each item's body is cut out first and searched alone, so an address or signature cannot come
// from a neighbouring item. The first item naming the version decides: if it has no address the
// search ends there.
std::optional<UpdateEnclosure> UpdateFeed::enclosureFor(const QString& feed, const QString& version)
{
    static const QRegularExpression item(
        QStringLiteral("<item>(.*?)</item>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression enclosureTag(QStringLiteral("<enclosure\\s[^>]*>"));
    static const QRegularExpression url(QStringLiteral("enclosure\\s+url=\"([^\"]+)\""));
    static const QRegularExpression signature(QStringLiteral("sparkle:edSignature=\"([^\"]+)\""));
    // The leading white space keeps a longer attribute name that merely ends in "length" from
    // matching.
    static const QRegularExpression length(QStringLiteral("\\slength=\"([0-9]+)\""));
    for (auto it = item.globalMatch(feed); it.hasNext();) {
        const QString body = it.next().captured(1);
        // Versions are compared as exact text, so "1.2" does not find an item for "1.2.0".
        if (!UpdateVersions::entries(body).contains(version))
            continue;
        const QRegularExpressionMatch tag = enclosureTag.match(body);
        const QRegularExpressionMatch address = url.match(body);
        if (!address.hasMatch())
            return std::nullopt;
        UpdateEnclosure enclosure;
        enclosure.url = address.captured(1);
        if (tag.hasMatch()) {
            // A pattern that does not match captures a null string, which leaves the signature
            // empty and turns the length into 0.
            enclosure.edSignature = signature.match(tag.captured(0)).captured(1);
            enclosure.length = length.match(tag.captured(0)).captured(1).toLongLong();
        }
        return enclosure;
    }
    return std::nullopt;
}

QString UpdateFeed::notesText(const QString& html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString text = html;
    // Tags go before the entities are decoded, so an escaped "&lt;b&gt;" survives as the visible
    // text "<b>".
    text.replace(tags, QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // Decoded last: "&amp;lt;" has to end as "&lt;", and decoding the ampersand earlier would turn
    // it into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}
