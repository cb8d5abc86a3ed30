#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The preparation-time dialog's choice: a chip or a typed number of
// minutes. Text that is not a positive whole number never changes it, and
// the minutes sent are the ones the Accept button shows.
class PrepTimeChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedMinutes READ selectedMinutes NOTIFY changed)
    Q_PROPERTY(bool typedInUse READ typedInUse NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY changed)
    Q_PROPERTY(QString acceptCaption READ acceptCaption NOTIFY changed)
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)
public:
    static constexpr int defaultMinutes = 20;
    using QObject::QObject;

    int selectedMinutes() const { return m_selected; }
    bool typedInUse() const { return m_typed; }
    QString fieldText() const { return m_text; }
    QString acceptCaption() const;
    static QVariantList choices();

    Q_INVOKABLE bool chipSelected(int minutes) const { return !m_typed && minutes == m_selected; }
    Q_INVOKABLE void chooseChip(int minutes);
    Q_INVOKABLE void textEdited(const QString& text);
    Q_INVOKABLE int minutesToSend() const;

signals:
    void changed();

private:
    int m_selected = defaultMinutes;
    bool m_typed = false;
    QString m_text = QString::number(defaultMinutes);
};
