#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

// Collects the console lines (qDebug to qCritical, from any thread) while it
// lives. They are kept from the handler before it unless told to pass them
// on (Qt Test's handler, which QTest::ignoreMessage needs).
class LogCapture {
public:
    enum class PassOn { no, yes };
    struct Line {
        QtMsgType type;
        QString text;
    };

    explicit LogCapture(PassOn passOn = PassOn::no)
        : m_passOn(passOn == PassOn::yes)
        , m_outer(s_current)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = m_outer;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Line> lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Line& l : lines())
            out.append(l.text);
        return out;
    }
    QStringList texts(QtMsgType type) const
    {
        QStringList out;
        for (const Line& l : lines()) {
            if (l.type == type)
                out.append(l.text);
        }
        return out;
    }
    bool contains(const QString& fragment) const
    {
        const QStringList all = texts();
        return std::any_of(all.cbegin(), all.cend(), [&](const QString& l) { return l.contains(fragment); });
    }
    QString all() const { return texts().join(QLatin1Char('\n')); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogCapture* self = s_current;
        if (!self)
            return;
        {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append({ type, text });
        }
        if (self->m_passOn && self->m_previous)
            self->m_previous(type, context, text);
    }

    static inline LogCapture* s_current = nullptr;
    bool m_passOn;
    LogCapture* m_outer;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Line> m_lines;
};
