#pragma once

#include <QQuickAsyncImageProvider>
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
    static QString sourceFor(const QString& address);
    // Adds a provider to the engine (which owns it), and the checked
    // network for the engine's own Image elements.
    static void install(QQmlEngine& engine);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};
