// The gate of a scan: listening, duplicates, focus, cleaning, the layout of
// this scan and the choice between the scale and the ordinary path.
#include "BarcodeController.h"

#include "AppSnackbar.h"
#include "CartController.h"
#include "Clock.h"
#include "ScaleBarcodeParser.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QGuiApplication>

namespace {

void barcodePrint(const QString& line)
{
    qInfo().noquote() << line;
}

// Covers white space, control characters, the no-break space, zero-width space and joiners, and
// the byte order mark, which would make a code differ from its stored form without being seen.
bool isInvisibleScanChar(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || u <= 0x1F || u == 0x7F || u == 0xA0 || (u >= 0x200B && u <= 0x200D)
        || u == 0xFEFF;
}

// A scanner that drops the Shift of "#" types "3": "3W" + digits is the
// weighed code whose "#" was lost.
QString withDroppedShiftMended(const QString& code, const QString& prefix)
{
    // Mends a code only if the configured prefix starts with "#" and digits alone follow the
    // damaged prefix. With prefix "#W", "3W12345" becomes "#W12345", while "3W" and "3W12A" stay
    // as they are, so an ordinary code that merely begins alike is rarely altered.
    if (!prefix.startsWith(QLatin1Char('#')))
        return code;
    const QString damaged = QLatin1Char('3') + prefix.mid(1);
    if (!code.startsWith(damaged) || code.size() == damaged.size())
        return code;
    for (qsizetype i = damaged.size(); i < code.size(); ++i) {
        if (code[i] < QLatin1Char('0') || code[i] > QLatin1Char('9'))
            return code;
    }
    const QString mended = prefix + code.mid(damaged.size());
    barcodePrint(QStringLiteral("🔧 Normalized %1 → %2: %3").arg(damaged, prefix, mended));
    return mended;
}

// Written as start/length, so a field at 2 with 5 digits reads "2/5" in the log.
QString scaleFieldText(int start, int length)
{
    return QStringLiteral("%1/%2").arg(start).arg(length);
}

void logActiveFormat(const ScaleBarcodeFormat& f)
{
    qInfo().noquote() << (QStringLiteral("[BarcodeController] Active scale format for this scan — weight: prefix=")
        + f.prefix + QStringLiteral(" totalDigits=") + QString::number(f.totalDigits)
        + QStringLiteral(" plu=") + scaleFieldText(f.pluStart, f.pluLength) + QStringLiteral(" weight=")
        + scaleFieldText(f.weightStart, f.weightLength) + QStringLiteral(" price=")
        + scaleFieldText(f.priceStart, f.priceLength) + QStringLiteral(" mode=")
        + scalePriceModeText(f.priceMode) + QStringLiteral(" | piece: prefix=") + f.piecePrefix
        + QStringLiteral(" totalDigits=") + QString::number(f.pieceTotalDigits) + QStringLiteral(" plu=")
        + scaleFieldText(f.piecePluStart, f.piecePluLength) + QStringLiteral(" qty=")
        + scaleFieldText(f.pieceQtyStart, f.pieceQtyLength) + QStringLiteral(" price=")
        + scaleFieldText(f.piecePriceStart, f.piecePriceLength));
}
}

// The focus test is a replaceable function that starts out as focusIsTextInput; processBarcode
// treats an empty one as no text field in focus.
BarcodeController::BarcodeController(CartController* cart, BarcodeCatalogue catalogue, QObject* parent)
    : QObject(parent)
    , textInputHasFocus(&BarcodeController::focusIsTextInput)
    , m_cart(cart)
    , m_catalogue(std::move(catalogue))
{
}

void BarcodeController::setListening(bool on)
{
    if (m_listening == on)
        return;
    m_listening = on;
    emit listeningChanged();
}

bool BarcodeController::focusIsTextInput()
{
    const QObject* focus = QGuiApplication::focusObject();
    // With no focus object, as when no window is active, nobody is typing and the scan may go on.
    if (!focus)
        return false;
    // TextField and TextArea derive from these.
    return focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit");
}

QString BarcodeController::cleanedCode(const QString& code, int* removed)
{
    // Blanks at either end are trimmed first and are not counted in removed, which reports only
    // what was taken out after that. For "AB", a zero-width space, "12" and a trailing blank, the
    // result is "AB12" with a count of 1.
    const QString trimmed = code.trimmed();
    QString out;
    out.reserve(trimmed.size());
    for (QChar c : trimmed) {
        if (!isInvisibleScanChar(c))
            out.append(c);
    }
    if (removed)
        *removed = int(trimmed.size() - out.size());
    return out;
}

// Forgets the last code and its time together, so the same code can be scanned again at once.
void BarcodeController::resetDebounce()
{
    m_lastBarcode.reset();
    m_lastScanMs.reset();
    barcodePrint(QStringLiteral("🔄 Barcode debounce state reset"));
}

// Takes a scan through the gates in order: listening, duplicate, focus, cleaning, length, layout.
// What passes goes to the scale path or the ordinary one, and a scan stopped at a gate goes to
// neither.
void BarcodeController::processBarcode(const QString& code)
{
    if (!m_listening) {
        barcodePrint(QStringLiteral("🚫 Barcode scanner is disabled"));
        return;
    }
    // Taken before the focus test, so a scan into a text field still
    // blocks the same code for the window.
    const qint64 now = Clock::instance().monotonicMs();
    // Compares the raw code, before cleaning. An ignored duplicate does not renew the time, so the
    // window runs from the last scan that got through this test. Only one code is remembered: A,
    // B, A in quick succession passes three times.
    if (m_lastBarcode == code && m_lastScanMs && now - *m_lastScanMs < duplicateWindowMs) {
        barcodePrint(QStringLiteral("🚫 Duplicate scan detected - ignoring (%1ms since last scan)")
                         .arg(now - *m_lastScanMs));
        return;
    }
    m_lastBarcode = code;
    m_lastScanMs = now;
    if (textInputHasFocus && textInputHasFocus()) {
        barcodePrint(QStringLiteral("🚫 Ignoring barcode - text input field has focus (user is typing)"));
        return;
    }
    int removed = 0;
    QString clean = cleanedCode(code, &removed);
    if (removed > 0) {
        QStringList units;
        // Logs the numeric value of each character, since the ones removed would not be visible in
        // the text itself.
        for (QChar c : code.trimmed())
            units << QString::number(c.unicode());
        qInfo().noquote() << (QStringLiteral("[BarcodeController] Removed %1 whitespace/invisible char(s) from scan; raw code units: [%2]")
                           .arg(removed)
                           .arg(units.join(QStringLiteral(", "))));
    }
    if (clean.isEmpty()) {
        barcodePrint(QStringLiteral("🚫 Ignoring empty barcode scan"));
        return;
    }
    // The length is measured after cleaning, so hidden characters cannot lift a short code over
    // the limit.
    if (clean.size() < 3) {
        barcodePrint(QStringLiteral("🚫 Ignoring barcode shorter than 3 characters: \"%1\"").arg(clean));
        return;
    }
    // The layout is read anew for each scan, so changed settings apply to the next one. If it
    // cannot be read, the scan ends here, even for an ordinary barcode.
    const std::optional<ScaleBarcodeFormat> format = activeFormat();
    if (!format)
        return;
    // Mending has to come before the shape test and the parser, which look for the real prefix.
    // The piece prefix is tried only when piece mode is on.
    clean = withDroppedShiftMended(clean, format->prefix);
    if (format->pieceModeEnabled())
        clean = withDroppedShiftMended(clean, format->piecePrefix);
    // A code that looks like a scale label but fails its check is refused with a notice here;
    // going further, it could be looked up as an ordinary barcode.
    if (ScaleBarcodeParser::looksLikeHashWShape(clean, *format)
        && !ScaleBarcodeParser::isValidHashWFormat(clean, *format)) {
        showError(QStringLiteral("Scale barcode unreadable — please re-scan the item."));
        return;
    }
    const std::optional<ScaleBarcodeResult> scale = ScaleBarcodeParser::tryParse(clean, *format);
    if (!scale) {
        processRegularBarcode(clean);
        return;
    }
    // The PLU width follows the layout that matched: the weight layout's, the piece layout's, or 3
    // for any other source.
    const int width = scale->source == ScaleBarcodeSource::configurableHashW ? format->pluLength
        : scale->source == ScaleBarcodeSource::configurableHashP             ? format->piecePluLength
                                                                             : 3;
    processScaleResult(*scale, clean, width);
}

std::optional<ScaleBarcodeFormat> BarcodeController::activeFormat() const
{
    const auto hasLayout = [] {
        return StoreInfoManager::posSettings().value(QLatin1String("scale_barcode_format")).isObject();
    };
    // The settings are refreshed only when no layout is found, then tested again. If it is still
    // missing, a warning is logged and the scan goes on.
    if (!hasLayout()) {
        StoreInfoManager::refreshBranchSettingsFromStore();
        if (!hasLayout())
            qWarning().noquote() << (QStringLiteral("[BarcodeController] WARNING: no scale_barcode_format in the branch settings on this device — using the built-in default layout for this scan."));
    }
    // Reading the layout may throw; the exception becomes an empty result, which processBarcode
    // takes as the end of the scan.
    try {
        const ScaleBarcodeFormat format = ScaleBarcodeFormat::fromMap(StoreInfoManager::scaleBarcodeFormat());
        logActiveFormat(format);
        return format;
    } catch (const std::exception& e) {
        // A broken branch setting is not the cashier's to mend: no notice.
        qCritical().noquote() << QStringLiteral("[BarcodeController] The scale barcode layout does not read: ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

void BarcodeController::showError(const QString& message) const
{
    AppSnackbar::instance().showTitled(
        QStringLiteral("error"), QStringLiteral("Barcode Error"), message, snackbarMs);
}
