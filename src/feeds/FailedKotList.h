#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Box;
struct PrintJobResult;

// The feed's KOTs that did not print. A notice on screen is replaced by the
// next one; these stay, each until staff reprint it or dismiss it, so the
// kitchen's ticket is never lost with the notice. Each is kept on disk with
// its ticket, so a restart or a crash loses none either.
class FailedKotList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kept by the order feed")
    // Newest first: id, orderNo, kitchen, reason, time, canReprint, busy.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    using Printer = std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap)>;
    // The box the list is kept in; null while the local store is not there.
    using Store = std::function<Box*()>;
    static constexpr auto boxName = "failed_kot_tickets";

    explicit FailedKotList(QObject* parent = nullptr);
    ~FailedKotList() override;

    void setPrinter(Printer printer) { m_printer = std::move(printer); }
    void setStore(Store store) { m_store = std::move(store); }
    // Brings back what an earlier run kept (once); entries added before
    // stay in front of them.
    void restore();

    // The part of a KOT map one kitchen prints: the lines the print manager
    // sends to that kitchen (no kitchen: the lines that name none); the
    // whole map when no line goes there.
    static QVariantMap ticketForKitchen(
        const QVariantMap& ticket, const std::optional<QString>& kitchen);

    // Why a print job failed, as the notice and the list say it.
    static QString reasonOf(const PrintJobResult& result);

    // ticket: the KOT map as it went to the printer; empty when none was
    // built (then it can only be dismissed).
    void add(const QString& orderNo, const QString& kitchen, const QString& reason,
        const QVariantMap& ticket);

    QVariantList entries() const;
    int count() const { return int(m_entries.size()); }

    // Prints the ticket again; it leaves the list once every copy printed,
    // else it stays with the new reason. A second tap while it prints does nothing.
    Q_INVOKABLE void reprint(int id);
    QCoro::Task<bool> reprintTask(int id);
    Q_INVOKABLE void dismiss(int id);

signals:
    void changed();

private:
    struct Entry {
        int id = 0;
        QString orderNo;
        QString kitchen;
        QString reason;
        QString time;
        QVariantMap ticket;
    };
    qsizetype indexOf(int id) const;
    Box* box();
    void keep(const Entry& entry);
    void forget(int id);

    QList<Entry> m_entries;
    QSet<int> m_busy;
    int m_nextId = 1;
    Printer m_printer;
    Store m_store;
    bool m_restored = false;
};
