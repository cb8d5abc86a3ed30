#include "BarcodeWedgeListener.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QKeyEvent>

BarcodeWedgeListener::BarcodeWedgeListener(
    std::function<void(const QString&)> deliver, qint64 gapMs, QObject* parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
    , m_gapMs(gapMs)
{
}

void BarcodeWedgeListener::install()
{
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool BarcodeWedgeListener::eventFilter(QObject* watched, QEvent* event)
{
    // A key event reaches the filter once for the window and once per item
    // it is delivered to; only the window's copy counts.
    if (event->type() == QEvent::KeyRelease && watched->isWindowType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            keyReleased(key->key(), key->text());
    }
    return QObject::eventFilter(watched, event);
}

void BarcodeWedgeListener::keyReleased(int key, const QString& text)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key > 0xFF && !enter && key != Qt::Key_Shift)
        return;
    const qint64 now = Clock::instance().monotonicMs();
    if (m_hasKey && now - m_lastKeyMs > m_gapMs)
        m_buffer.clear();
    m_lastKeyMs = now;
    m_hasKey = true;
    if (enter) {
        const QString code = std::exchange(m_buffer, QString());
        if (!code.isEmpty() && m_deliver)
            m_deliver(code);
        return;
    }
    // The typed character ("#" for Shift+3); Shift itself adds none.
    if (!text.isEmpty())
        m_buffer += text;
    else if (key <= 0xFF)
        m_buffer += QChar(key);
}
