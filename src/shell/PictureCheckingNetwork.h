#pragma once

#include <QQmlNetworkAccessManagerFactory>

class QNetworkAccessManager;
class QObject;

// The network an engine's own Image elements load through: every download
// is held until it ends and is looked at by PictureBytes before the image
// reader sees it, so a screen's plain `Image { source: url }` meets the
// same check as the picture provider. Progress still reaches the Image.
class PictureCheckingNetwork : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
};
