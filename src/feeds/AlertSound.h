#pragma once

#include <QObject>

#include <memory>

class QSoundEffect;

// The one player of the feeds' alerts: a loop for new orders until stopped,
// a single ring that ends a running loop.
class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void playLoop() = 0;
    virtual void playOnce() = 0;
    virtual void stop() = 0;
};

// Qt Multimedia's sound effect over our own short two-note tone, written
// once to the application's data folder; silent and harmless without an
// audio device.
class QtAlertSound : public AlertSound {
public:
    QtAlertSound();
    ~QtAlertSound() override;
    void playLoop() override;
    void playOnce() override;
    void stop() override;

    // The tone as a 16-bit mono WAV file.
    static QByteArray toneWav();

private:
    void play(int loops);
    std::unique_ptr<QSoundEffect> m_effect;
};
