#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace labelprint {

// What the on-screen label mock-up shows for its inputs: the face's
// proportions and margin for the label size, the header lines, and the
// product texts of the full compliance template (samples without a
// product).
class LabelPreviewFace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sizeId READ sizeId WRITE setSizeId NOTIFY changed)
    Q_PROPERTY(QString businessName MEMBER m_businessName NOTIFY changed)
    Q_PROPERTY(QString branchName MEMBER m_branchName NOTIFY changed)
    Q_PROPERTY(QString address MEMBER m_address NOTIFY changed)
    Q_PROPERTY(QString productName MEMBER m_productName NOTIFY changed)
    Q_PROPERTY(QString ingredients MEMBER m_ingredients NOTIFY changed)
    Q_PROPERTY(QStringList allergens MEMBER m_allergens NOTIFY changed)
    Q_PROPERTY(double ratio READ ratio NOTIFY changed)
    Q_PROPERTY(int innerMargin READ innerMargin NOTIFY changed)
    Q_PROPERTY(bool small READ small NOTIFY changed)
    Q_PROPERTY(bool tall READ tall NOTIFY changed)
    Q_PROPERTY(QStringList headerLines READ headerLines NOTIFY changed)
    Q_PROPERTY(int firstHeaderSize READ firstHeaderSize NOTIFY changed)
    Q_PROPERTY(QString addressLine READ addressLine NOTIFY changed)
    Q_PROPERTY(QString fullName READ fullName NOTIFY changed)
    Q_PROPERTY(QString fullIngredients READ fullIngredients NOTIFY changed)
    Q_PROPERTY(QString fullAllergens READ fullAllergens NOTIFY changed)
    Q_PROPERTY(QString today READ today NOTIFY changed)
public:
    explicit LabelPreviewFace(QObject* parent = nullptr);

    QString sizeId() const { return m_sizeId; }
    void setSizeId(const QString& id);

    // Width over height: 1.5 for "3x2", 0.67 for "4x6", 2 otherwise.
    static double ratioFor(const QString& sizeId);
    double ratio() const { return ratioFor(m_sizeId); }
    int innerMargin() const { return small() ? 12 : 16; }
    bool small() const { return m_sizeId == QLatin1String("2x1"); }
    bool tall() const { return m_sizeId == QLatin1String("4x6"); }

    // The business name, then the branch name, each when not blank.
    QStringList headerLines() const;
    // 11 when the business name leads, 9 when the branch name does.
    int firstHeaderSize() const;
    QString addressLine() const { return m_address.trimmed(); }

    // The product's name in capitals, else the sample name.
    QString fullName() const;
    // Empty when not shown.
    QString fullIngredients() const;
    QString fullAllergens() const;
    // "5/3/2026" at the clock's date.
    QString today() const;

signals:
    void changed();

private:
    QString m_sizeId;
    QString m_businessName;
    QString m_branchName;
    QString m_address;
    QString m_productName;
    QString m_ingredients;
    QStringList m_allergens;
};

} // namespace labelprint
