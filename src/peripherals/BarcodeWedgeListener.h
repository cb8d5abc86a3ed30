#pragma once

#include <QObject>
#include <QString>

#include <functional>

// A keyboard-wedge scanner types a code as fast keystrokes and Enter. This
// filter watches the application's key releases, whatever has the focus,
// gathers the characters of keys less than gapMs apart and hands the code
// on at Enter. Keys typed by hand more slowly never build a code. It only
// watches: every key still reaches its control.
class BarcodeWedgeListener : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultGapMs = 300;

    explicit BarcodeWedgeListener(
        std::function<void(const QString&)> deliver, qint64 gapMs = defaultGapMs, QObject* parent = nullptr);

    // Watches the running application's events until destroyed.
    void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyReleased(int key, const QString& text);

    std::function<void(const QString&)> m_deliver;
    qint64 m_gapMs;
    QString m_buffer;
    qint64 m_lastKeyMs = 0;
    bool m_hasKey = false;
};
