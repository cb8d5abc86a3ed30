#pragma once

#include "Clock.h"
#include "LabelData.h"
#include "RollFormat.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace labelprint {

// The live PDF preview of one roll row of the label being filled in: it
// draws through the label PDF builder, has the print service rasterise
// the page and shows the picture, redrawing 250 ms after the last real
// change of what would print. Only the newest draw may change it.
class LabelPdfPreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap labelData READ labelData WRITE setLabelData NOTIFY inputsChanged)
    Q_PROPERTY(
        QVariantMap rollFormat READ rollFormatMap WRITE setRollFormatMap NOTIFY inputsChanged)
    Q_PROPERTY(QString templateId READ templateId WRITE setTemplateId NOTIFY inputsChanged)
    Q_PROPERTY(bool isGuide READ isGuide WRITE setIsGuide NOTIFY isGuideChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY captionChanged)
    Q_PROPERTY(QString picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
public:
    static constexpr qint64 debounceMs = 250;

    explicit LabelPdfPreviewState(QObject* parent = nullptr);
    ~LabelPdfPreviewState() override;

    QVariantMap labelData() const;
    void setLabelData(const QVariantMap& map);
    QVariantMap rollFormatMap() const;
    void setRollFormatMap(const QVariantMap& map);
    QString templateId() const { return m_templateId; }
    void setTemplateId(const QString& id);
    bool isGuide() const { return m_isGuide; }
    void setIsGuide(bool guide);

    // All inputs at once, as C++ callers have them.
    void setInputs(const LabelData& data, const RollFormat& format, const QString& templateId);
    const LabelData& data() const { return m_data; }
    const RollFormat& format() const { return m_format; }

    QString caption() const;
    // The last picture as a PNG data address; empty before the first one.
    QString picture() const { return m_picture; }
    QByteArray png() const { return m_png; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    int generation() const { return m_generation; }

    // The 21 values that decide what prints, joined by "|".
    static QString _signature(
        const LabelData& data, const RollFormat& format, const QString& templateId);

    // The panel is shown: draws at once.
    Q_INVOKABLE void start();

signals:
    void inputsChanged();
    void isGuideChanged();
    void captionChanged();
    void pictureChanged();
    void busyChanged();
    void failedChanged();

private:
    void changed();
    void _schedule(bool immediate);
    void _render();
    void setBusy(bool busy);
    void setFailed(bool failed);

    LabelData m_data;
    RollFormat m_format;
    QString m_templateId;
    bool m_isGuide = false;
    bool m_started = false;
    QString m_drawnSignature;
    QByteArray m_png;
    QString m_picture;
    bool m_failed = false;
    bool m_busy = true;
    int m_generation = 0;
    ClockTimer m_debounce;
};

} // namespace labelprint
