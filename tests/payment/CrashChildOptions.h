#pragma once

#include "Clock.h"
#include "OffsetClock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <optional>

// The command line of a crash-test child: where the back office is and,
// for a child stopped at a step and started again, the step to stop at,
// whether this start recovers, and how far its clock runs ahead. A child
// adds its own options to options() before process().
class CrashChildOptions {
public:
    enum class Steps { no, yes };

    explicit CrashChildOptions(Steps steps)
        : m_steps(steps == Steps::yes)
    {
        m_options.addOption({ QStringLiteral("office"), QStringLiteral("API base URL"), QStringLiteral("url") });
        if (!m_steps)
            return;
        m_options.addOption({ QStringLiteral("clock-offset"), QStringLiteral("seconds"), QStringLiteral("seconds"),
            QStringLiteral("0") });
        m_options.addOption({ QStringLiteral("pause-at"), QStringLiteral("step"), QStringLiteral("step") });
        m_options.addOption({ QStringLiteral("recover"), QStringLiteral("push what is left and stop") });
    }
    ~CrashChildOptions()
    {
        if (m_clock)
            Clock::setInstance(nullptr);
    }
    CrashChildOptions(const CrashChildOptions&) = delete;
    CrashChildOptions& operator=(const CrashChildOptions&) = delete;

    QCommandLineParser& options() { return m_options; }

    // Reads the command line; a child with steps runs from here on the
    // clock moved on by --clock-offset.
    void process(const QCoreApplication& app)
    {
        m_options.process(app);
        if (!m_steps)
            return;
        m_clock.emplace(m_options.value(QStringLiteral("clock-offset")).toLongLong());
        Clock::setInstance(&*m_clock);
    }

    QString office() const { return m_options.value(QStringLiteral("office")); }
    QString pauseAt() const { return m_options.value(QStringLiteral("pause-at")); }
    bool recovering() const { return m_options.isSet(QStringLiteral("recover")); }

private:
    bool m_steps;
    QCommandLineParser m_options;
    std::optional<OffsetClock> m_clock;
};
