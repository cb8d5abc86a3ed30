#pragma once

#include <QString>

#include <optional>

// The download of one feed item.
struct UpdateEnclosure {
    QString url;
    QString edSignature; // base64 Ed25519 signature of the version and the file; empty when the item has none
    qint64 length = 0; // the file's size as the item announces it; 0 when it does not
};

// What the update flow reads from the feed text, found with patterns.
namespace UpdateFeed {
// The release-notes link of the item titled "Version <version>".
std::optional<QString> releaseNotesUrl(const QString& feed, const QString& version);

// The enclosure of the item that names this version, never another item's.
std::optional<UpdateEnclosure> enclosureFor(const QString& feed, const QString& version);

// A release-notes page as one line of plain text.
QString notesText(const QString& html);
}
