/*
 * Plays a two-note tone, once or without end, through one QSoundEffect that is made at the first
 * play. The tone is computed as WAV bytes and written to the sounds folder when no file is there,
 * because the effect loads its source from a URL. playLoop and playOnce both go through play.
 */
#include "AlertSound.h"

#include "AppPaths.h"

#include <QDebug>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

#include <cmath>

namespace {
QString alertToneFile()
{
    const QString path = AppPaths::subDir(QStringLiteral("sounds")) + QStringLiteral("/notification.wav");
    // An existing file is used as it is, so a changed toneWav is heard only where the old file is
    // gone.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QtAlertSound::toneWav());
    }
    return path;
}

void appendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
}

QByteArray QtAlertSound::toneWav()
{
    constexpr int rate = 22050;
    constexpr double notes[] = { 880.0, 1318.5 }; // A5 then E6, 0.18 s each
    // 22050 * 18 / 100 = 3969 samples, multiplied first so the integer division loses nothing.
    constexpr int noteSamples = rate * 18 / 100;
    QByteArray samples;
    for (double frequency : notes) {
        for (int i = 0; i < noteSamples; ++i) {
            // Ramps the volume over the first and last 400 samples of each note, about 18 ms, to
            // avoid clicks; at i = 200 the factor is 0.5.
            const double fade = std::min(1.0, std::min(i, noteSamples - i) / 400.0);
            const double value = std::sin(2 * M_PI * frequency * i / rate) * 0.5 * fade;
            appendLe16(samples, quint16(qint16(value * 32767)));
        }
    }
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of header remain, plus 2 * 3969 * 2
    // = 15876 bytes of samples, so 15912.
    appendLe32(wav, quint32(36 + samples.size()));
    wav += "WAVEfmt ";
    appendLe32(wav, 16);
    appendLe16(wav, 1); // PCM
    appendLe16(wav, 1); // mono
    appendLe32(wav, rate);
    // Bytes per second: 2 bytes for each mono sample.
    appendLe32(wav, rate * 2);
    appendLe16(wav, 2);
    appendLe16(wav, 16);
    wav += "data";
    appendLe32(wav, quint32(samples.size()));
    return wav + samples;
}

QtAlertSound::QtAlertSound() = default;
// Defined here, where QSoundEffect is a complete type, as unique_ptr needs to delete it.
QtAlertSound::~QtAlertSound() = default;

void QtAlertSound::play(int loops)
{
    try {
        if (!m_effect) {
            m_effect = std::make_unique<QSoundEffect>();
            m_effect->setSource(QUrl::fromLocalFile(alertToneFile()));
        }
        m_effect->stop();
        m_effect->setLoopCount(loops);
        m_effect->play();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[AlertSound] could not play:" << e.what();
    }
}

void QtAlertSound::playLoop()
{
    play(QSoundEffect::Infinite);
}

void QtAlertSound::playOnce()
{
    play(1);
}

void QtAlertSound::stop()
{
    if (m_effect)
        m_effect->stop();
}
