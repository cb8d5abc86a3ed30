#pragma once

#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>

class QQmlEngine;

// Serves "image://picture/<address>": a picture from the network or a file,
// decoded at the size the screen asks for and kept in the capped
// PictureCache, so the pictures a screen shows are bounded in number and
// bytes whatever the menu holds.
class PictureProvider : public QQuickAsyncImageProvider {
public:
    static inline const QString Id = QStringLiteral("picture");

    // The source for an Image showing the picture at address; empty for none.
    // The picture is decoded to cover the Image's sourceSize (for a crop), or
    // with fit, to lie within it.
    static QString sourceFor(const QString& address, bool fit = false);
    // What the decoded picture of a request (its id: what follows
    // "image://picture/" in the source) is kept under in the PictureCache.
    static QString cacheKey(const QString& id, const QSize& requestedSize);
    // Adds a provider to the engine (which owns it), and the checked
    // network for the engine's own Image elements.
    static void install(QQmlEngine& engine);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};
