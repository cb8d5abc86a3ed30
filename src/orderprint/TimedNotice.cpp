/*
 * Shows a notice and hides it again after shownMs, unless a newer one has raised the serial: that
 * one's own timer hides it.
 */
#include "TimedNotice.h"

#include "Clock.h"

#include <QPointer>

void TimedNotice::show(bool success, const QString& text)
{
    m_success = success;
    m_text = text;
    m_shown = true;
    const quint64 serial = ++m_serial;
    emit changed();
    QPointer<TimedNotice> self(this);
    Clock::instance().schedule(shownMs, this, [self, serial] {
        if (!self || self->m_serial != serial)
            return;
        self->m_shown = false;
        emit self->changed();
    });
}
