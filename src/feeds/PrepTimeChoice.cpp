/*
 * Keeps the chosen minutes, the typed flag and the field's text in step, so that the caption and
 * minutesToSend() agree.
 */
#include "PrepTimeChoice.h"

namespace {
int prepPositiveMinutes(const QString& text)
{
    bool ok = false;
    // " 15 " gives 15, while "abc", "1.5", "0" and "-3" give 0, meaning no usable entry.
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}
}

QString PrepTimeChoice::acceptCaption() const
{
    return QStringLiteral("Accept — %1 min").arg(m_selected);
}

QVariantList PrepTimeChoice::choices()
{
    return { 10, 15, 20, 25, 30, 45, 60 };
}

void PrepTimeChoice::chooseChip(int minutes)
{
    m_selected = minutes;
    m_typed = false;
    m_text = QString::number(minutes);
    emit changed();
}

void PrepTimeChoice::textEdited(const QString& text)
{
    m_text = text;
    // Typing 25 and then clearing the field leaves 25 selected.
    if (const int n = prepPositiveMinutes(text)) {
        m_selected = n;
        m_typed = true;
    }
    emit changed();
}

// A field cleared or set to 0 after a positive entry sends what the button
// reads, never 0.
int PrepTimeChoice::minutesToSend() const
{
    if (m_typed)
        if (const int n = prepPositiveMinutes(m_text))
            return n;
    return m_selected;
}
