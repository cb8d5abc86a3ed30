#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reserved nutrition record of a label; nothing fills it yet.
struct NutritionalInfo {
    bool operator==(const NutritionalInfo&) const = default;
};

// The content of one product label and the text forms every label layout
// prints. Built with designated initialisers in field order; changes go
// through copyWith.
struct LabelData {
    QString productName;
    std::optional<double> price;
    std::optional<QString> pluCode;
    std::optional<QString> barcode;
    std::optional<double> netWeight;
    std::optional<QString> weightUnit;
    QDateTime packagingDate;
    std::optional<QDateTime> expiryDate;
    bool expiryMonthYearOnly = false;
    std::optional<QString> batchNumber;
    std::optional<QString> fssaiLicense;
    std::optional<QString> ingredients;
    std::optional<QStringList> allergens;
    std::optional<QString> storageInstructions;
    std::optional<NutritionalInfo> nutritionalInfo;
    std::optional<QString> manufacturerName;
    std::optional<QString> manufacturerAddress;
    std::optional<QString> branchName;
    std::optional<QString> logoPath;
    std::optional<QString> additionalNotes;

    // "99.00"; empty without a price.
    QString formattedPrice() const;
    // "1.50 KG", "500 g", "12.4 ml"; empty without a weight.
    QString formattedWeight() const;
    // "05/03/2027".
    QString formattedPackagingDate() const;
    // Empty without an expiry; "Mar 2027" when only month and year print.
    QString formattedExpiryDate() const;
    QString formattedAllergens() const;
    // The code printed as the barcode: the PLU code, else the barcode.
    std::optional<QString> code() const;

    static QString monthYear(const QDateTime& date);
    static QString dayMonthYear(const QDateTime& date);

    QJsonObject toJson() const;
    QString toString() const;

    // A field given here replaces the label's.
    struct Changes {
        std::optional<QString> productName;
        std::optional<double> price;
        std::optional<QString> pluCode;
        std::optional<QString> barcode;
        std::optional<double> netWeight;
        std::optional<QString> weightUnit;
        std::optional<QDateTime> packagingDate;
        std::optional<QDateTime> expiryDate;
        std::optional<bool> expiryMonthYearOnly;
        std::optional<QString> batchNumber;
        std::optional<QString> fssaiLicense;
        std::optional<QString> ingredients;
        std::optional<QStringList> allergens;
        std::optional<QString> storageInstructions;
        std::optional<NutritionalInfo> nutritionalInfo;
        std::optional<QString> manufacturerName;
        std::optional<QString> manufacturerAddress;
        std::optional<QString> branchName;
        std::optional<QString> logoPath;
        std::optional<QString> additionalNotes;
    };
    LabelData copyWith(const Changes& changes) const;

    bool operator==(const LabelData&) const = default;
};

// Built-in label sizes, taken at 203 dpi.
enum class LabelSize { size2x1, size3x2, size4x6, custom };

namespace LabelSizeExtension {
double widthMm(LabelSize size);
double heightMm(LabelSize size);
int getWidthDots(LabelSize size);
int getHeightDots(LabelSize size);
}

// A label of any size at a resolution.
struct LabelDimensions {
    double widthMm = 0;
    double heightMm = 0;
    int dpi = 203;

    int widthDots() const;
    int heightDots() const;
};

enum class LabelTemplateType { simple, complianceBasic, fullCompliance, retail, minimal };

// "LabelSize.size2x1", "LabelTemplateType.retail".
QString toString(LabelSize size);
QString toString(LabelTemplateType type);

namespace LabelMath {
// Millimetres at a resolution to dots, halves away from zero.
int dots(double millimetres, double dpi);
}
