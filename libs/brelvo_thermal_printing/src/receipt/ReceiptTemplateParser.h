#pragma once

#include "ReceiptLine.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The printable lines of one template filled with one receipt data map,
// or why there are none (then nothing may print).
struct ParsedReceipt {
    QVariantList lines;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The same lines as the renderer reads them without their maps.
struct ParsedReceiptLines {
    ReceiptLines lines;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Where a parse gets its pictures; tests give fixed ones.
struct ReceiptPictureSources {
    // The logo of the data's "logo_url", or nothing.
    std::function<QCoro::Task<std::optional<QImage>>(QString url)> logo;
    // The QR picture of a text, or nothing.
    std::function<std::optional<QImage>(const QString& text)> qr;

    // The cached or downloaded logo and the 250 x 250 QR drawing.
    static ReceiptPictureSources standard();
};

struct CompiledReceiptTemplate;

// Fills one template (a list of template entries) with receipt data into
// printable lines for ReceiptGenerator: placeholders, conditions, wrapping,
// item rows, tax, payment and platform-charge rows, logo, QR and the seat
// block. Holds only its template and width, so one parser serves many
// parses; the caller's data is never changed.
class ReceiptTemplateParser {
public:
    static constexpr qint64 logoTimeoutMs = 5000;
    static constexpr int qrSize = 250;

    ReceiptTemplateParser(QVariantList templateEntries, int charsPerLine,
        ReceiptPictureSources pictures = ReceiptPictureSources::standard());

    // A value of the wrong kind (a text entry's "styles" that is not a map,
    // a sweet-box "qty" that is not a number, a template value that is not
    // JSON, …) gives the error and no lines.
    QCoro::Task<ParsedReceipt> parseTemplate(QVariantMap data) const;
    // The same lines, for ReceiptGenerator without their maps.
    QCoro::Task<ParsedReceiptLines> parseTemplateLines(QVariantMap data) const;

    int charsPerLine() const { return m_charsPerLine; }

    // The logo at url scaled to at most 200 pixels wide, or nothing; no
    // time-out of its own unless limitMs is given. The cache is untouched.
    static QCoro::Task<std::optional<QImage>> downloadLogoImage(QString url, qint64 limitMs = 0);
    // The logo picture of a receipt whose data names url: a picture cached
    // from that very url, else a download within 5 s that is then cached.
    // Nothing when url is empty or all fail (another brand's cached logo
    // never prints).
    static QCoro::Task<std::optional<QImage>> resolveLogoImage(QString url);
    // A 250 x 250 QR picture of text (level L, no quiet zone, transparent
    // background), or nothing when the text fits no QR version.
    static std::optional<QImage> generateQRImage(const QString& text);

    // The steps of a parse, open to the tests and the templates.
    static bool _isZeroOrEmptyCondition(const QVariant& value);
    static QStringList _wrapTextToLines(const QString& text, int width);
    static QString _replacePlaceholders(const QString& text, const QVariantMap& data);
    static void _addAggregatorTicketFields(QVariantMap& data);
    static QString _resolvePaymentMethod(const QVariant& value);
    static QString _resolvePaymentStatus(const QVariant& value);
    static QString _resolveOrderType(const QVariant& value);
    struct Licenses {
        std::optional<QString> foodLicense;
        std::optional<QString> taxRegistration;
    };
    static Licenses _extractLicenses(const QVariantMap& data);
    static bool _isWalkInCustomer(const QVariantMap& data);
    // Item groups ({"item_group": lines}) of the print item maps; throws
    // TemplateError on a value of the wrong kind.
    static QVariantList _processItems(const QVariantList& items, const QVariantMap& itemFormat);
    // The same rows without their maps.
    static ReceiptItemRows _itemRows(const QVariantList& items, const QVariantMap& itemFormat);
    static QString _unitPriceText(const QString& amount, const QVariant& quantity, bool weighed);
    static QString _trimWholeDecimals(const QString& text);

private:
    QVariantList m_template;
    int m_charsPerLine;
    ReceiptPictureSources m_pictures;
    // What the template gives whatever the data, shared by the parsers of
    // the same template.
    std::shared_ptr<const CompiledReceiptTemplate> m_compiled;
    QString m_templateError;
};

// A value of the wrong kind inside a template or its data.
class TemplateError {
public:
    explicit TemplateError(QString message)
        : m_message(std::move(message))
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
