#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

// The split screen: a dine-in order's lines between the bill they stay on
// and a new bill, moved by tap or drag, and the one request that splits
// them. Whole lines move; nothing changes locally.
class TableSplitController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split route")
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(bool empty READ empty CONSTANT)
    // Lines: id, name, qtyText, totalText.
    Q_PROPERTY(QVariantList stayItems READ stayItems NOTIFY changed)
    Q_PROPERTY(QVariantList moveItems READ moveItems NOTIFY changed)
    Q_PROPERTY(QString staySummary READ staySummary NOTIFY changed)
    Q_PROPERTY(QString moveSummary READ moveSummary NOTIFY changed)
    Q_PROPERTY(QString totalsText READ totalsText NOTIFY changed)
    // Under the totals: "hint" (teal), "warning" (orange) or none.
    Q_PROPERTY(QString noteKind READ noteKind NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(QString splitCaption READ splitCaption NOTIFY changed)
    Q_PROPERTY(bool canSplit READ canSplit NOTIFY changed)
    Q_PROPERTY(bool splitting READ splitting NOTIFY changed)
    Q_PROPERTY(bool selectAllEnabled READ selectAllEnabled NOTIFY changed)
    Q_PROPERTY(bool clearEnabled READ clearEnabled NOTIFY changed)
    // The line being dragged (0: none) and the panel under it that takes it.
    Q_PROPERTY(double draggedId READ draggedId NOTIFY dragChanged)
    Q_PROPERTY(bool stayHover READ stayHover NOTIFY dragChanged)
    Q_PROPERTY(bool moveHover READ moveHover NOTIFY dragChanged)

public:
    static constexpr qint64 kDragPressMs = 220;
    static constexpr int kSideBySideWidth = 640;

    struct Peers {
        // Closes the screen; true after a split, none when left.
        std::function<void(const QVariant& result)> close;
        qint64 splitTimeoutMs = 30000;
    };

    TableSplitController(const QVariant& arguments, Peers peers, QObject* parent = nullptr);
    ~TableSplitController() override;

    QString subtitle() const;
    bool empty() const { return m_items.isEmpty(); }
    QVariantList stayItems() const { return tiles(false); }
    QVariantList moveItems() const { return tiles(true); }
    QString staySummary() const { return summary(false); }
    QString moveSummary() const { return summary(true); }
    QString totalsText() const;
    QString noteKind() const;
    QString noteText() const;
    QString splitCaption() const;
    bool canSplit() const;
    bool splitting() const { return m_splitting; }
    bool selectAllEnabled() const { return !m_splitting && m_moveIds.size() < m_items.size(); }
    bool clearEnabled() const { return !m_splitting && !m_moveIds.isEmpty(); }
    qint64 draggedId() const { return m_draggedId; }
    bool stayHover() const { return m_stayHover; }
    bool moveHover() const { return m_moveHover; }
    QList<qint64> moveIds() const { return m_moveIds; }

    Q_INVOKABLE static bool sideBySide(double width) { return width >= kSideBySideWidth; }
    // "1" for 1, "2" for 2.0, "0.50" for 0.5; no quantity reads 1.
    static QString quantityText(const QVariant& quantity);

    Q_INVOKABLE void toggle(qint64 id);
    Q_INVOKABLE void send(qint64 id, bool move);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void pressSplit();
    Q_INVOKABLE void back();
    // A press on a tile arms its drag after kDragPressMs on the Clock.
    Q_INVOKABLE void pressTile(qint64 id);
    // The panel under the dragged line: "stay", "move" or "".
    Q_INVOKABLE void hoverPanel(const QString& panel);
    Q_INVOKABLE void releaseTile();

    QCoro::Task<> confirmSplit();

signals:
    void changed();
    void dragChanged();
    // Once, when the screen closes: true after a split, invalid otherwise.
    void finished(const QVariant& result);

private:
    struct Line {
        qint64 id = 0;
        QString name;
        QVariant quantity;
        double total = 0;
    };
    QVariantList tiles(bool moved) const;
    QString summary(bool moved) const;
    double sumOf(bool moved) const;
    void close(const QVariant& result);

    Peers m_peers;
    qint64 m_orderId = 0;
    QString m_orderNo;
    QList<Line> m_items;
    QList<qint64> m_moveIds; // in the order chosen
    bool m_splitting = false;
    qint64 m_pressedId = 0;
    qint64 m_draggedId = 0;
    quint64 m_pressTimer = 0;
    bool m_stayHover = false;
    bool m_moveHover = false;
    bool m_closed = false;
};
