#include "PrintText.h"

#include "TemplateValues.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool PrintText::isEmoji(char32_t c)
{
    if (c < 0x200D)
        return false;
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)
        || (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2B00 && c <= 0x2BFF)
        || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || c == 0x20E3
        || (c >= 0xE0020 && c <= 0xE007F) || c == 0x203C || c == 0x2049 || c == 0x2139
        || c == 0x24C2 || (c >= 0x25AA && c <= 0x25AB) || c == 0x25B6 || c == 0x25C0
        || (c >= 0x25FB && c <= 0x25FE) || (c >= 0x2934 && c <= 0x2935) || c == 0x3030
        || c == 0x303D || c == 0x3297 || c == 0x3299;
}

QString PrintText::stripEmoji(const QString& text)
{
    // Most texts are plain: nothing at or above the lowest emoji code.
    bool plain = true;
    for (QChar c : text)
        plain = plain && c.unicode() < 0x200D;
    if (plain)
        return text;
    // The code points, a lone surrogate read as U+FFFD as QString::toUcs4
    // reads it; on the stack, as the text is a receipt line.
    QVarLengthArray<char32_t, 256> cps;
    const char16_t* const units = QStringView(text).utf16();
    const qsizetype size = text.size();
    bool any = false;
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i];
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        any = any || isEmoji(c);
        cps.append(c);
    }
    if (!any)
        return text;

    // Written as UTF-16 through a pointer: never more units than read.
    QString result(size, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(result.data());
    char16_t* write = begin;
    auto put = [&write](char32_t c) {
        if (QChar::requiresSurrogates(c)) {
            *write++ = QChar::highSurrogate(c);
            *write++ = QChar::lowSurrogate(c);
        } else {
            *write++ = char16_t(c);
        }
    };
    const qsizetype n = cps.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isEmoji(cps[i])) {
            put(cps[i++]);
            continue;
        }
        // The spaces just before belong to the run. A run always swallows
        // the spaces after it, so the output's trailing spaces are exactly
        // the original's.
        qsizetype before = 0;
        while (write > begin && write[-1] == u' ') {
            --write;
            ++before;
        }
        const bool atStart = before == i;
        qsizetype end = i + 1;
        for (;;) {
            qsizetype next = end;
            while (next < n && cps[next] == U' ')
                ++next;
            if (next < n && isEmoji(cps[next]))
                end = next + 1;
            else
                break;
        }
        qsizetype after = end;
        while (after < n && cps[after] == U' ')
            ++after;
        const bool atEnd = after == n;
        if (!atStart && !atEnd && (before > 0 || after > end))
            *write++ = u' ';
        i = after;
    }
    result.truncate(write - begin);
    return result;
}

namespace {

bool mayHoldEmoji(QStringView text)
{
    // Every emoji unit lies at or above U+200D: one pass over the text,
    // eight units at a time where it can (most data texts are short).
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(short(0x200C));
    for (; end - at >= 8; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i over = _mm_subs_epu16(units, below);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF)
            return true;
    }
#endif
    char16_t any = 0;
    for (; at < end; ++at)
        any |= char16_t(*at >= 0x200D);
    return any != 0;
}

// Whether any text inside may lose an emoji; most receipt data holds none,
// and then it is used as it is rather than copied map by map.
bool needsCleaning(const QVariant& value)
{
    return TemplateValues::anyText(value, mayHoldEmoji, [](const QVariant&) { return false; });
}

} // namespace

QVariant PrintText::cleanData(const QVariant& value)
{
    if (!needsCleaning(value))
        return value;
    switch (value.typeId()) {
    case QMetaType::QString:
        return stripEmoji(value.toString());
    case QMetaType::QVariantMap: {
        QVariantMap out = value.toMap();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = cleanData(it.value());
        return out;
    }
    case QMetaType::QVariantHash: {
        QVariantHash out = value.toHash();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = cleanData(it.value());
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out = value.toList();
        for (QVariant& element : out)
            element = cleanData(element);
        return out;
    }
    case QMetaType::QStringList: {
        QStringList out = value.toStringList();
        for (QString& element : out)
            element = stripEmoji(element);
        return out;
    }
    default:
        return value;
    }
}
