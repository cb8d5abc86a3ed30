#pragma once

#include "QmlScreenHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <ctime>
#include <memory>

// A screen opened again in an engine that already runs with its types
// loaded, as the terminal opens a route: the screen made in the harness's
// window and its first frame drawn (offscreen, read back). The harness
// loads it once first, which compiles its types and makes the window.
class WarmScreen {
public:
    WarmScreen(QmlScreenHarness& harness, const QUrl& url, const QVariantMap& properties, QSize size)
        : m_harness(harness)
        , m_url(url)
        , m_properties(properties)
    {
        warmUp(harness.load(url, properties, size));
    }
    WarmScreen(QmlScreenHarness& harness, const QByteArray& inlineQml, const QVariantMap& properties, QSize size)
        : m_harness(harness)
        , m_inline(inlineQml)
        , m_properties(properties)
    {
        warmUp(harness.loadInline(inlineQml, properties, size));
    }

    bool ready() const { return m_ready; }

    // Makes the screen and draws its first frame; the screen stays until
    // close(), which is not part of the frame.
    QQuickItem* open()
    {
        std::unique_ptr<QQmlComponent> component = m_inline.isEmpty()
            ? std::make_unique<QQmlComponent>(&m_harness.engine(), m_url)
            : std::make_unique<QQmlComponent>(&m_harness.engine());
        if (!m_inline.isEmpty())
            component->setData(m_inline, QUrl(QStringLiteral("qrc:/harness/WarmInline.qml")));
        m_item = qobject_cast<QQuickItem*>(component->createWithInitialProperties(m_properties));
        if (!m_item)
            return nullptr;
        QQuickWindow* window = m_harness.window();
        m_item->setParentItem(window->contentItem());
        if (m_item->width() <= 0 || m_item->height() <= 0)
            m_item->setSize(window->size());
        window->grabWindow();
        return m_item;
    }
    void close()
    {
        delete m_item;
        m_item = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The median of runs of open(), in milliseconds of wall time, and of
    // this thread's CPU time where asked for (the machine may be busy).
    double medianOpenMs(int runs, double* cpuMs = nullptr)
    {
        QList<double> wall;
        QList<double> cpu;
        for (int i = 0; i < runs && m_ready; ++i) {
            const double cpuStart = threadCpuMs();
            QElapsedTimer t;
            t.start();
            const bool made = open();
            wall << t.nsecsElapsed() / 1e6;
            cpu << threadCpuMs() - cpuStart;
            close();
            m_ready = made;
        }
        if (wall.isEmpty())
            return -1;
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        if (cpuMs)
            *cpuMs = cpu.at(cpu.size() / 2);
        return wall.at(wall.size() / 2);
    }

    static double threadCpuMs()
    {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

private:
    void warmUp(QQuickItem* first)
    {
        m_ready = first && m_harness.window();
        // As the terminal's window does: what a view makes ahead of its
        // visible rows is made between frames, not in this one.
        if (m_ready)
            m_harness.engine().setIncubationController(m_harness.window()->incubationController());
        // Only the window stays: each open() makes the screen anew.
        delete first;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QmlScreenHarness& m_harness;
    QUrl m_url;
    QByteArray m_inline;
    QVariantMap m_properties;
    QQuickItem* m_item = nullptr;
    bool m_ready = false;
};
