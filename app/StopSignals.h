#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT (scripts/run stopping the terminal, a Ctrl-C) end the
// event loop as closing the window does, so the terminal ends in its own
// order (its screens before the services they read) instead of dying where
// it stands. While one lives.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
