/*
 * Holds one choice of screen, row and seat until it is bound or dropped. Picking a screen can
 * clear the row and seat, and picking a row clears the seat, so a kept choice fits the current
 * screen. Every change goes out through the one changed signal, from which the view reads all
 * derived texts anew. Confirming writes to the TableService first and closes the sheet afterwards.
 */
#include "SeatPickerController.h"

#include "Preferences.h"
#include "SeatLabel.h"
#include "StoreInfoManager.h"
#include "TableService.h"

#include <QPointer>

SeatPickerController::SeatPickerController(
    Preferences& preferences, TableService& binding, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_binding(binding)
    , m_screens(StoreInfoManager::seatScreens())
{
}

QString SeatPickerController::banner() const
{
    if (m_screen.isEmpty())
        return QStringLiteral("SELECT SCREEN");
    return m_screen.toUpper() + QStringLiteral("   ") + m_row + m_number;
}

QString SeatPickerController::rowsTitle() const
{
    if (m_row.isEmpty())
        return QStringLiteral("Row and seat");
    return QStringLiteral("Row ") + m_row + QStringLiteral(" - choose your seat");
}

QStringList SeatPickerController::rows() const
{
    QStringList letters;
    for (const QChar letter : SeatLabel::seatRowsFor(StoreInfoManager::seatRangeFor(m_screen)))
        letters.append(letter);
    return letters;
}

int SeatPickerController::maxNumber() const
{
    const std::optional<SeatRange> range = StoreInfoManager::seatRangeFor(m_screen);
    // Falls back to 50 both when the screen has no range and when its range names no maximum.
    return range && range->maxNumber ? *range->maxNumber : kDefaultSeats;
}

void SeatPickerController::loadRememberedScreen()
{
    const QString remembered = m_preferences.getString(QString::fromLatin1(kRememberedKey));
    if (m_closed)
        return;
    // A remembered screen that is no longer configured is ignored. The sole screen is preselected
    // just when none is set yet.
    if (!remembered.isEmpty() && m_screens.contains(remembered))
        m_screen = remembered;
    else if (m_screen.isEmpty() && m_screens.size() == 1)
        m_screen = m_screens.first();
    emit changed();
}

void SeatPickerController::pickScreen(const QString& name)
{
    // Set first, because rows() and maxNumber() below read the new screen.
    m_screen = name;
    if (!m_row.isEmpty() && !rows().contains(m_row))
        m_row.clear();
    bool whole = false;
    const int seat = m_number.toInt(&whole);
    // A seat never outlives its row. With row C still offered, seat 40 is cleared on a screen of
    // 30 seats and kept on one of 50; a seat that is not a number counts as 0 and stays.
    if (m_row.isEmpty() || (whole ? seat : 0) > maxNumber())
        m_number.clear();
    emit changed();
    if (!m_preferences.setString(QString::fromLatin1(kRememberedKey), name))
        qInfo().noquote() << "[SeatPicker] screen not remembered";
}

void SeatPickerController::chooseRow(const QString& row)
{
    m_row = row;
    m_number.clear();
    emit changed();
}

void SeatPickerController::chooseSeat(const QString& number)
{
    m_number = number;
    emit changed();
}

void SeatPickerController::confirm()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    confirmSeat();
}

QCoro::Task<> SeatPickerController::confirmSeat()
{
    if (!ready() || m_closed)
        co_return;
    // The view may let go of the sheet while the seat is being stored, so the object is checked
    // before it is closed.
    QPointer<SeatPickerController> self(this);
    co_await m_binding.updateSeat(SeatLabel::composeSeatLabel(m_row, m_number), m_screen);
    if (self)
        close();
}

void SeatPickerController::dismiss()
{
    close();
}

void SeatPickerController::close()
{
    if (m_closed)
        return;
    // Set before the emit, so a handler that calls dismiss() returns early and closed goes out
    // once.
    m_closed = true;
    emit closed();
}
