#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The outlet's open-item rules (POS settings).
struct OpenItemRules {
    bool enabled = true;
    int maxPerOrder = 1; // below 1: no limit
    bool requirePin = false;
    double maxPrice = 50; // 0: every open item needs approval
    int branchId = 0;
    static OpenItemRules fromStore();
};

// Where the dialog's tax groups and the placeholder product come from.
struct OpenItemSources {
    std::function<QVariantList()> taxGroups; // sorted by name
    std::function<std::optional<qint64>()> placeholderId;
    static OpenItemSources fromDatabase();
};

// The open item dialog: a line that is not on the menu, typed by name and
// price with a tax group, hung on the menu's open-item placeholder product.
// Items above the outlet's price limit need a manager's approval.
class OpenItemController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for each dialog")
    Q_PROPERTY(QVariantList taxGroups READ taxGroups NOTIFY changed)
    Q_PROPERTY(int selectedTaxGroupId READ selectedTaxGroupId WRITE selectTaxGroup NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool awaitingApproval READ awaitingApproval NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString priceError READ priceError NOTIFY changed)
    Q_PROPERTY(QString pinHintText READ pinHintText CONSTANT)
    Q_PROPERTY(QString currency READ currency CONSTANT)
public:
    OpenItemController(OpenItemRules rules, OpenItemSources sources, QObject* parent = nullptr);

    static double taxGroupTotalRate(const QVariantMap& group);
    // "GST (18%)"; a name that already holds "%" stays as it is.
    static QString taxGroupLabel(const QVariantMap& group);

    QVariantList taxGroups() const;
    int selectedTaxGroupId() const { return m_selectedTaxGroupId.value_or(-1); }
    void selectTaxGroup(int id);
    bool busy() const { return m_busy; }
    bool awaitingApproval() const { return m_awaitingApproval; }
    QString nameError() const { return m_nameError; }
    QString priceError() const { return m_priceError; }
    QString pinHintText() const;
    QString currency() const;

    // The longest start of the text that is digits with at most one point
    // and two decimals.
    Q_INVOKABLE static QString filterPrice(const QString& text);
    Q_INVOKABLE void load();
    Q_INVOKABLE void add(const QString& name, const QString& price);
    // The waiting notice's "Cancel": a later approval adds nothing.
    Q_INVOKABLE void cancelApproval();

    // True when the line was added (the dialog then closes).
    QCoro::Task<bool> addToCart(QString name, QString price);

signals:
    void changed();
    void errorShown(const QString& title, const QString& message);
    void closeRequested();

private:
    bool validate(const QString& name, const QString& price);
    void showError(const QString& title, const QString& message);

    OpenItemRules m_rules;
    OpenItemSources m_sources;
    QVariantList m_groups;
    std::optional<int> m_selectedTaxGroupId;
    bool m_busy = false;
    bool m_awaitingApproval = false;
    bool m_abandoned = false;
    QString m_nameError;
    QString m_priceError;
};
