#pragma once

#include <QObject>
#include <QPointer>
#include <QWebSocket>

#include <optional>

class CustomerDisplayScreenState;

// The customer screen on a platform's presentation display: its host hands
// over each message as text (a display message plus an optional
// "replyPort"); typed numbers go back over a WebSocket to that port.
class AndroidSecondScreenApp : public QObject {
    Q_OBJECT
public:
    explicit AndroidSecondScreenApp(QObject* parent = nullptr);
    ~AndroidSecondScreenApp() override;

    // The host's delivery of one message.
    void receive(const QString& text);

    CustomerDisplayScreenState* screen() const { return m_screen; }
    std::optional<quint16> replyPort() const { return m_replyPort; }

private:
    void sendPhone(const QString& digits);

    CustomerDisplayScreenState* m_screen;
    std::optional<quint16> m_replyPort;
    QWebSocket* m_socket = nullptr;
};
