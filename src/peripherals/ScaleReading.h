#pragma once

#include "ScaleLog.h"
#include "ScaleSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class ClockTimer;
class QSerialPort;

// Reading the scale on an open port: a read every readPeriodMs, a weight
// poll every pollPeriodMs unless the scale sends by itself, tare, and the
// frames that become its weight (whole grams). A failing port is reported
// by portFailed.
class ScaleReading : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 readPeriodMs = 100;
    static constexpr qint64 pollPeriodMs = 500;
    static constexpr int readChunk = 256;

    // The open port (or none) and whether the scale counts as connected.
    ScaleReading(ScaleLog& log, const ScaleSettings& settings, std::function<QSerialPort*()> port,
        std::function<bool()> connected, QObject* parent = nullptr);

    QString weightText() const { return m_weightText; }
    double weightGrams() const { return m_weightGrams; }
    QString displayWeight() const { return m_displayWeight; }

    void start();
    void stop();
    // No frame waiting and no weight.
    void reset();
    QCoro::Task<> sendTare();
    // Received bytes, one character per byte; a weight is read once a line
    // end came or more than 30 characters wait.
    void feed(const QByteArray& bytes);

signals:
    void weightTextChanged();
    void weightChanged();
    void portFailed();

private:
    void readTick();
    void pollTick();
    void writeBytes(const QByteArray& bytes);
    void updateWeightValue(double value);
    void setWeights(const QString& text, double grams, const QString& display);

    ScaleLog& m_log;
    const ScaleSettings& m_settings;
    std::function<QSerialPort*()> m_port;
    std::function<bool()> m_connected;
    ClockTimer* m_readTimer = nullptr;
    ClockTimer* m_pollTimer = nullptr;
    qint64 m_pollStartMs = 0;
    QByteArray m_buffer;
    QString m_weightText = QStringLiteral("0.000");
    double m_weightGrams = 0;
    QString m_displayWeight = QStringLiteral("0 g");
};
