#pragma once

#include "LabelPrintingController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace labelprint {

// What the roll format panel shows and edits: the five typed fields, the
// size choice and the summary line, kept in step with the controller's
// roll format. A field that already reads as the stored value keeps the
// operator's text ("7." stays "7.").
class RollFormatFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(labelprint::LabelPrintingController* controller READ controller WRITE setController
            NOTIFY controllerChanged)
    Q_PROPERTY(QString widthText READ widthText NOTIFY textsChanged)
    Q_PROPERTY(QString heightText READ heightText NOTIFY textsChanged)
    Q_PROPERTY(QString gapText READ gapText NOTIFY textsChanged)
    Q_PROPERTY(QString rowGapText READ rowGapText NOTIFY textsChanged)
    Q_PROPERTY(QString shiftText READ shiftText NOTIFY textsChanged)
    Q_PROPERTY(bool customSize READ customSize NOTIFY customSizeChanged)
    Q_PROPERTY(QStringList sizeNames READ sizeNames CONSTANT)
    Q_PROPERTY(int sizeIndex READ sizeIndex NOTIFY customSizeChanged)
    Q_PROPERTY(int columns READ columns NOTIFY formatChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY formatChanged)
public:
    enum Field { Width, Height, Gap, RowGap, Shift };
    Q_ENUM(Field)

    explicit RollFormatFields(QObject* parent = nullptr);

    LabelPrintingController* controller() const { return m_controller; }
    void setController(LabelPrintingController* controller);

    QString widthText() const { return m_texts[Width]; }
    QString heightText() const { return m_texts[Height]; }
    QString gapText() const { return m_texts[Gap]; }
    QString rowGapText() const { return m_texts[RowGap]; }
    QString shiftText() const { return m_texts[Shift]; }
    bool customSize() const { return m_customSize; }
    // The stock sizes in order, then "Custom size…".
    QStringList sizeNames() const;
    // The shown entry of sizeNames.
    int sizeIndex() const;
    int columns() const;
    QString summary() const;

    // An entry of sizeNames chosen; the last is the custom size.
    Q_INVOKABLE void chooseSize(int index);
    Q_INVOKABLE void chooseColumns(int columns);
    // The operator's text of a field; text that is no number changes nothing.
    Q_INVOKABLE void edit(Field field, const QString& text);

    // A whole number without decimals, else its shortest form (2.5).
    static QString _num(double value);

signals:
    void controllerChanged();
    void textsChanged();
    void customSizeChanged();
    void formatChanged();

private:
    void _sync();
    void _update(const RollFormat::Changes& changes);
    RollFormat format() const;

    QPointer<LabelPrintingController> m_controller;
    QMetaObject::Connection m_watch;
    QString m_texts[5];
    bool m_customSize = false;
    bool m_synced = false;
};

} // namespace labelprint
