#pragma once

#include <QObject>
#include <QStringList>
#include <QWebSocket>

#include <memory>
#include <optional>

class CustomerDisplayScreenState;
class QQuickView;

// The display process: a borderless full-screen window on the monitor that
// is not the primary one, drawing the last message the terminal sent over
// the loopback link. finished() carries the exit code: 1 when the link
// cannot be made (refused, or no handshake answer within handshakeLimitMs),
// 0 on the exit message or when the link closes.
class CustomerDisplayApp : public QObject {
    Q_OBJECT
public:
    // token: what the terminal gave its child to present; empty when the
    // display was started by hand.
    CustomerDisplayApp(quint16 port, QByteArray token, QObject* parent = nullptr, qint64 handshakeLimitMs = 10000);
    ~CustomerDisplayApp() override;

    void start();

    QQuickView* window() const { return m_view.get(); }
    CustomerDisplayScreenState* screen() const { return m_screen; }

signals:
    void finished(int exitCode);

private:
    void placeWindow();
    void onFrame(const QString& text);
    void finish(int exitCode);
    void cannotConnect(const QString& reason);

    quint16 m_port;
    qint64 m_handshakeLimitMs;
    QByteArray m_token;
    CustomerDisplayScreenState* m_screen;
    std::unique_ptr<QQuickView> m_view;
    QWebSocket m_socket;
    bool m_connected = false;
    bool m_finished = false;
};

// The port of the first "--port=" argument; none when there is no such
// argument or it is not a port number.
std::optional<quint16> customerDisplayPort(const QStringList& arguments);

// What the program runs, instead of the terminal, with "--customer-display":
// 2 for a missing or bad "--port=", else the display's exit code.
int runCustomerDisplayApp(const QStringList& arguments);
