#pragma once

#include "ApiResponse.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Where the employee list comes from: the back office first, then the
// local roster when the database service is there.
struct EmployeeSource {
    std::function<QCoro::Task<ApiResponse>()> fetch;
    // None: no local database service.
    std::function<std::optional<QVariantList>()> cached;
    std::function<void(const QVariantList&)> saveCache;

    // The registered API client and database service.
    static EmployeeSource fromRegistry();
};

// The one "Assign Served By" sheet, for the order and for a line: it loads
// the employees, then shows them until one is chosen, "Clear" is pressed or
// the sheet is dismissed (which calls neither handler).
class ServedByPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pricing section")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool showClear READ showClear NOTIFY changed)
    Q_PROPERTY(QVariantList employees READ employees NOTIFY changed)
public:
    using ClearHandler = std::function<void()>;
    using SelectHandler = std::function<void(int id, const QString& name)>;

    explicit ServedByPicker(EmployeeSource source, QObject* parent = nullptr);

    // Loads the list and opens the sheet; ends at once, after "Could not
    // load employees", when no employee can be offered, and without a word
    // when the caller no longer wants it once the list is in.
    QCoro::Task<> show(int currentEmployeeId, ClearHandler onClear, SelectHandler onSelect,
        std::function<bool()> stillWanted = {});
    // The employee marked as current while the sheet is open.
    void setCurrentEmployee(int employeeId);

    bool isOpen() const { return m_open; }
    bool showClear() const { return m_open && m_currentId > 0; }
    // {"id", "name", "initial", "current"} per employee, in list order.
    QVariantList employees() const;

    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    // None when no employee can be offered.
    QCoro::Task<std::optional<QList<QPair<int, QString>>>> load();
    void close();

    EmployeeSource m_source;
    bool m_open = false;
    int m_currentId = 0;
    QList<QPair<int, QString>> m_list;
    ClearHandler m_onClear;
    SelectHandler m_onSelect;
};
