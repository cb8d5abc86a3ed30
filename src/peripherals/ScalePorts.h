#pragma once

#include "ScaleLog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// One serial port the scale may be on.
struct ScaleDevice {
    QString name;
    QString product = QStringLiteral("COM Port");
    QString port; // what is opened; equal to name
    QString text() const { return name + QStringLiteral(" (") + product + QLatin1Char(')'); }
};

// The serial ports the scale may be on: the scan (the system's list, else a
// probe of COM1 to COM20), the helper processes that name them, and the
// device picked from the list.
class ScalePorts : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 helperLimitMs = 5000;
    // The names of the serial ports present; empty when none was found.
    using Lister = std::function<QCoro::Task<QStringList>()>;

    explicit ScalePorts(ScaleLog& log, QObject* parent = nullptr);

    void setLister(Lister lister) { m_lister = std::move(lister); }
    // The system's ports (on Windows through its helper programs).
    static QCoro::Task<QStringList> systemPorts(ScalePorts& ports);

    QCoro::Task<> refresh();
    const QList<ScaleDevice>& devices() const { return m_devices; }
    QVariantList devicesList() const;
    std::optional<ScaleDevice> selected() const { return m_selected; }
    int selectedIndex() const { return m_selectedIndex; }
    void select(int index);
    // Picks the listed device of that name; false when none is listed.
    bool selectNamed(const QString& name);

    // One helper process's standard output: empty when it fails or runs past
    // helperLimitMs (then it is killed). Tracked while it runs.
    QCoro::Task<QString> runTrackedProcess(const QString& program, const QStringList& arguments);
    void trackHelperProcess(QProcess* process);
    int pendingHelperCount() const { return int(m_helpers.size()); }
    // Kills every helper still running (errors per process are ignored) and forgets them all.
    void killPendingHelperProcesses();

signals:
    void devicesChanged();

private:
    QCoro::Task<QStringList> allPorts();

    ScaleLog& m_log;
    Lister m_lister;
    QList<QPointer<QProcess>> m_helpers;
    QList<ScaleDevice> m_devices;
    std::optional<ScaleDevice> m_selected;
    int m_selectedIndex = -1;
};
