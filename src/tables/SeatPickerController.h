#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class Preferences;
class TableService;

// One open seat picker: the screen, row and seat being chosen. "Done" binds
// the order to the seat; the screen picked is remembered on this terminal
// whether or not the sheet is then confirmed.
class SeatPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the seat picker's opener")
    Q_PROPERTY(QStringList screens READ screens CONSTANT)
    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    Q_PROPERTY(QString row READ row NOTIFY changed)
    Q_PROPERTY(QString number READ number NOTIFY changed)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(QString rowsTitle READ rowsTitle NOTIFY changed)
    Q_PROPERTY(QStringList rows READ rows NOTIFY changed)
    Q_PROPERTY(int maxNumber READ maxNumber NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    static constexpr auto kRememberedKey = "seat_service_screen";
    static constexpr int kDefaultSeats = 50;

    SeatPickerController(Preferences& preferences, TableService& binding, QObject* parent = nullptr);

    QStringList screens() const { return m_screens; }
    QString screen() const { return m_screen; }
    QString row() const { return m_row; }
    QString number() const { return m_number; }
    // "HALL 2   C12", or "SELECT SCREEN" before a screen is chosen.
    QString banner() const;
    QString rowsTitle() const;
    QStringList rows() const;
    int maxNumber() const;
    bool ready() const { return !m_screen.isEmpty() && !m_row.isEmpty() && !m_number.isEmpty(); }

    // The remembered screen when still configured, else the only one.
    Q_INVOKABLE void loadRememberedScreen();
    Q_INVOKABLE void pickScreen(const QString& name);
    // Another row empties the seat.
    Q_INVOKABLE void chooseRow(const QString& row);
    Q_INVOKABLE void chooseSeat(const QString& number);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void dismiss();
    bool isClosed() const { return m_closed; }

    QCoro::Task<> confirmSeat();

signals:
    void changed();
    // Once, by Done or a dismissal.
    void closed();

private:
    void close();

    Preferences& m_preferences;
    TableService& m_binding;
    QStringList m_screens;
    QString m_screen;
    QString m_row;
    QString m_number;
    bool m_closed = false;
};
