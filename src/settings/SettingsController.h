#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class BannerMediaPicker;
class Preferences;

// The idle screen's banner settings: slideshow or video, seconds per image
// and the media shown. Every change is stored the moment it is made; picked
// files are copied into "banners" of the documents folder, so the banner
// keeps working when the picked file moves.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the composition root")
    Q_PROPERTY(QString bannerType READ bannerType NOTIFY bannerChanged)
    Q_PROPERTY(int slideDuration READ slideDuration NOTIFY bannerChanged)
    Q_PROPERTY(QStringList bannerImages READ bannerImages NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerVideo READ bannerVideo NOTIFY bannerChanged)
public:
    static inline const QString kType = QStringLiteral("banner_type");
    static inline const QString kDuration = QStringLiteral("slide_duration");
    static inline const QString kImages = QStringLiteral("banner_images");
    static inline const QString kVideo = QStringLiteral("banner_video");
    static inline const QString kFolder = QStringLiteral("banners");
    static inline const QString kSlideshow = QStringLiteral("slideshow");

    SettingsController(Preferences& preferences, std::shared_ptr<BannerMediaPicker> picker,
        QObject* parent = nullptr);
    ~SettingsController() override;

    void onInit() { _loadSettings(); }
    // Leaving the registry stores everything once more.
    void onClose() { saveSettings(); }
    void _loadSettings();

    QString bannerType() const { return m_type; }
    int slideDuration() const { return m_duration; }
    QStringList bannerImages() const { return m_images; }
    QString bannerVideo() const { return m_video; }

    // The folder the copies go to (it may not exist yet).
    static QString bannerFolder();
    // The name a media row shows: the stored path's last part.
    Q_INVOKABLE static QString mediaName(const QString& path);

    Q_INVOKABLE void setBannerType(const QString& type);
    Q_INVOKABLE void setSlideDuration(int seconds);
    // Images while the type is "slideshow", else one video.
    Q_INVOKABLE void addMedia();
    QCoro::Task<> addMediaTask();
    Q_INVOKABLE void removeImage(const QString& path);
    Q_INVOKABLE void clearVideo();
    void saveSettings();
    // "Apply Changes": everything is stored already, so it only confirms.
    Q_INVOKABLE void applyChanges();

signals:
    void bannerChanged();

private:
    bool copyPicked(bool slideshow, const QStringList& picked, QString* error);
    QString copyIntoBanners(const QString& source, QString* error) const;
    // Deletes a copy of ours; any other path is left alone.
    static bool deleteOwnCopy(const QString& path, QString* error);
    bool store(const QString& key, const QJsonValue& value, QString* error);
    static void showError(const QString& message);

    Preferences& m_prefs;
    std::shared_ptr<BannerMediaPicker> m_picker;
    QString m_type = kSlideshow;
    int m_duration = 5;
    QStringList m_images;
    QString m_video;
};
