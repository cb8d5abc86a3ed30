#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

struct PrintJobResult;

// The feed's KOTs that did not print. A notice on screen is replaced by the
// next one; these stay, each until staff reprint it or dismiss it, so the
// kitchen's ticket is never lost with the notice.
class FailedKotList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kept by the order feed")
    // Newest first: id, orderNo, kitchen, reason, time, canReprint, busy.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    using Printer = std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap)>;

    explicit FailedKotList(QObject* parent = nullptr);
    ~FailedKotList() override;

    void setPrinter(Printer printer) { m_printer = std::move(printer); }

    // Why a print job failed, as the notice and the list say it.
    static QString reasonOf(const PrintJobResult& result);

    // ticket: the KOT map as it went to the printer; empty when none was
    // built (then it can only be dismissed).
    void add(const QString& orderNo, const QString& kitchen, const QString& reason, const QVariantMap& ticket);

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

    QList<Entry> m_entries;
    QSet<int> m_busy;
    int m_nextId = 1;
    Printer m_printer;
};
