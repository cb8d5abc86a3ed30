#pragma once

#include "AppointmentModel.h"
#include "BookingLayout.h"
#include "Clock.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppointmentsController;

// The bookings calendar's screen state: the bar's texts and chips, the
// placed blocks of the four days, the debounced search, the click that
// opens a booking, the one detail sheet with its status actions, and the
// no-show prompt of a search row. Scoped to the "/appointments" route.
class AppointmentsScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(bool showToday READ showToday NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantList dayHeaders READ dayHeaders NOTIFY changed)
    Q_PROPERTY(QStringList hourLabels READ hourLabels CONSTANT)
    Q_PROPERTY(double dayWidth READ dayWidth WRITE setDayWidth NOTIFY changed)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY changed)
    Q_PROPERTY(bool showSearchPanel READ showSearchPanel NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QVariantList searchRows READ searchRows NOTIFY changed)
    Q_PROPERTY(QVariantMap sheet READ sheet NOTIFY sheetChanged)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetChanged)
    Q_PROPERTY(bool sheetBusy READ sheetBusy NOTIFY sheetChanged)
    Q_PROPERTY(QVariantMap noShowPrompt READ noShowPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool noShowOpen READ noShowOpen NOTIFY promptChanged)
    Q_PROPERTY(QString noShowText READ noShowText NOTIFY promptChanged)
    Q_PROPERTY(QDateTime selectedDate READ selectedDate NOTIFY changed)
    Q_PROPERTY(QDateTime firstPickableDate READ firstPickableDate NOTIFY changed)
    Q_PROPERTY(QDateTime lastPickableDate READ lastPickableDate NOTIFY changed)

public:
    static constexpr qint64 kSearchDelayMs = 350;
    static constexpr qint64 kClickMs = 700;
    static constexpr double kClickSlopPx = 12;
    static constexpr qint64 kFloorWaitMs = 5000;
    static constexpr qint64 kFloorPauseMs = 150;
    // The date picker reaches a year either side of now.
    static constexpr qint64 kPickRangeSecs = 31536000;

    struct Peers {
        // The dining sections reloaded before the floor opens.
        std::function<QCoro::Task<>()> reloadFloor;
        std::function<void(const QString& route, const QVariantMap& arguments)> openRoute;
        bool salon = false;
    };

    AppointmentsScreenController(AppointmentsController& bookings, Peers peers, QObject* parent = nullptr);
    ~AppointmentsScreenController() override;

    QString title() const;
    QString body() const;
    QString error() const;
    bool isLoading() const;
    QString rangeLabel() const;
    bool showToday() const;
    QVariantList chips() const;
    QVariantList dayHeaders() const;
    QStringList hourLabels() const;
    double dayWidth() const { return m_dayWidth; }
    void setDayWidth(double width);
    QVariantList blocks() const { return m_blocks; }
    bool searchMode() const;
    bool showSearchPanel() const;
    bool searching() const;
    QVariantList searchRows() const;
    QVariantMap sheet() const;
    bool sheetOpen() const { return m_sheetBooking.has_value(); }
    bool sheetBusy() const { return m_sheetBusy; }
    QVariantMap noShowPrompt() const;
    bool noShowOpen() const { return m_noShowBooking.has_value(); }
    // "Mark <b>name</b> (code) as no-show?", the name escaped.
    QString noShowText() const;

    // The first load, after the screen's first frame.
    Q_INVOKABLE void start();
    Q_INVOKABLE void previousDay();
    Q_INVOKABLE void nextDay();
    Q_INVOKABLE void today();
    QDateTime selectedDate() const;
    QDateTime firstPickableDate() const;
    QDateTime lastPickableDate() const;
    Q_INVOKABLE bool isPickable(const QDate& date) const;
    // A date out of the picker's reach changes nothing.
    Q_INVOKABLE void pickDate(const QDate& date);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void enterSearch();
    Q_INVOKABLE void exitSearch();
    Q_INVOKABLE void setSearchText(const QString& text);

    // Raw presses over the screen, in grid coordinates; inArea: the press
    // lies inside the calendar's scrolling area.
    Q_INVOKABLE void pointerDown(double x, double y);
    Q_INVOKABLE void pointerUp(double x, double y, bool inArea);
    Q_INVOKABLE void pointerCancel();
    // A block's or a search row's tap.
    Q_INVOKABLE void showDetail(qint64 id);
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void runAction(int index, const QString& notes);

    Q_INVOKABLE void askNoShow(qint64 id);
    Q_INVOKABLE void cancelNoShow();
    Q_INVOKABLE void confirmNoShow();

    // What a sheet offers: label, status, colour, openCart, openTables.
    struct SheetAction {
        QString label;
        QString status;
        quint32 color = 0;
        bool openCart = false;
        bool openTables = false;
    };
    static QList<SheetAction> actionsFor(const AppointmentModel& booking);
    // The sheet's detail rows: icon glyph, text, ARGB colour (0: default).
    static QVariantList detailRows(const AppointmentModel& booking);

    // Runs a sheet action; true when the back office took the change.
    QCoro::Task<bool> runSheetAction(int index, QString notes);
    QCoro::Task<> noShow(qint64 id);

signals:
    void changed();
    void sheetChanged();
    void promptChanged();

private:
    void rebuildBlocks();
    void openBookingAt(double x, double y, bool inArea);
    std::optional<AppointmentModel> bookingById(qint64 id) const;
    QCoro::Task<> openFloor(QString key, AppointmentModel booking);

    AppointmentsController& m_bookings;
    Peers m_peers;
    double m_dayWidth = 0;
    QVariantList m_blocks;
    QString m_searchQuery;
    Clock::TimerId m_searchTimer = 0;
    std::optional<QPointF> m_downAt;
    qint64 m_downMs = 0;
    std::optional<AppointmentModel> m_sheetBooking;
    bool m_sheetBusy = false;
    std::optional<AppointmentModel> m_noShowBooking;
};
