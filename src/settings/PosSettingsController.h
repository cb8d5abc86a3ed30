/*
 * Gives QML and other C++ code one object through which to read and change the POS settings.
 * Properties are grouped by a shared notify signal, so one change makes QML read the whole group
 * again. Staged settings exist twice, as a temp copy for the page and a saved copy for the rest of
 * the program, and saveSettings carries the first over to the second. Construction only stores the
 * reference to Preferences; the peers are set and onInit is called separately. Work that waits on
 * the display, the category reader or the order feed runs in QCoro coroutines.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class CustomerDisplay;
class Preferences;

// The device-local POS settings of this PC. Staged values (style, auto
// print, sound, items per row) change on the page and reach the store with
// saveSettings; the others are stored the moment they change, because the
// customer display reads its keys straight from the store.
class PosSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the composition root")
    Q_PROPERTY(QString buttonStyle READ buttonStyle NOTIFY stagedChanged)
    Q_PROPERTY(QString tempButtonStyle READ tempButtonStyle NOTIFY stagedChanged)
    Q_PROPERTY(bool tempAutoPrintKot READ tempAutoPrintKot NOTIFY stagedChanged)
    Q_PROPERTY(bool tempAggregatorSound READ tempAggregatorSound NOTIFY stagedChanged)
    Q_PROPERTY(bool tempDualScreen READ tempDualScreen NOTIFY stagedChanged)
    Q_PROPERTY(bool tempShowMenuCards READ tempShowMenuCards NOTIFY stagedChanged)
    Q_PROPERTY(int tempGridColumns READ tempGridColumns NOTIFY stagedChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY stagedChanged)
    Q_PROPERTY(bool qrDisplayEnabled READ qrDisplayEnabled NOTIFY displayChanged)
    Q_PROPERTY(QString qrDisplayPort READ qrDisplayPort NOTIFY displayChanged)
    Q_PROPERTY(int qrDisplayBaud READ qrDisplayBaud NOTIFY displayChanged)
    Q_PROPERTY(bool showHoldButton READ showHoldButton NOTIFY buttonsChanged)
    Q_PROPERTY(bool showDueButton READ showDueButton NOTIFY buttonsChanged)
    Q_PROPERTY(bool showPlaceOrderButton READ showPlaceOrderButton NOTIFY buttonsChanged)
    Q_PROPERTY(QStringList hiddenCategoryIds READ hiddenCategoryIds NOTIFY categoriesChanged)
    Q_PROPERTY(QString categoryLayout READ categoryLayout NOTIFY categoriesChanged)
    Q_PROPERTY(QStringList categoryOrder READ categoryOrder NOTIFY categoriesChanged)
    Q_PROPERTY(QString categoryLayoutSummary READ categoryLayoutSummary NOTIFY categoriesChanged)
    Q_PROPERTY(bool retail READ retail NOTIFY updated)
    Q_PROPERTY(bool qsrMode READ qsrMode NOTIFY updated)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY dialogChanged)
    Q_PROPERTY(QVariantList categoryRows READ categoryRows NOTIFY categoryRowsChanged)
    Q_PROPERTY(bool categoriesLoading READ categoriesLoading NOTIFY categoryRowsChanged)
public:
    // In milliseconds: the test payment stays up for 10 seconds.
    static constexpr qint64 kTestScreenMs = 10000;

    // Which category bars to show. Outside Auto it mirrors the two show...Categories() answers.
    struct Bars {
        bool horizontal = false;
        bool vertical = false;
        bool operator==(const Bars&) const = default;
    };
    // One stored category row as the visibility list reads it.
    struct CategoryRow {
        // Rows with id 0 are dropped by loadCategoryRows; other ids become the text keys used for
        // hiding and ordering.
        int id = 0;
        QString name;
        // Ascending; rows with equal values keep the order in which the reader delivered them.
        int sortOrder = 0;
    };

    // Preferences is held by reference and must outlive the controller. Nothing is read yet: until
    // onInit the members hold the defaults given below.
    explicit PosSettingsController(Preferences& preferences, QObject* parent = nullptr);
    ~PosSettingsController() override;

    void onInit() { _loadSettings(); }
    void _loadSettings();

    // Peers wired by the composition root; each may stay unset.
    void setPortLister(std::function<QStringList()> lister) { m_portLister = std::move(lister); }
    // Shared ownership, so that a running test screen can finish on its display even if another
    // one is set here meanwhile.
    void setCustomerDisplay(std::shared_ptr<CustomerDisplay> display) { m_display = std::move(display); }
    // The reader is called afresh for each loadCategoryRows; without one that call returns at once
    // and leaves the rows as they are.
    void setCategoryReader(std::function<QCoro::Task<QList<CategoryRow>>()> reader)
    {
        m_categoryReader = std::move(reader);
    }

    QString buttonStyle() const { return m_buttonStyle; }
    QString tempButtonStyle() const { return m_tempButtonStyle; }
    bool tempAutoPrintKot() const { return m_tempAutoPrintKot; }
    bool tempAggregatorSound() const { return m_tempAggregatorSound; }
    bool dualScreen() const { return m_dualScreen; }
    bool tempDualScreen() const { return m_tempDualScreen; }
    bool showMenuCards() const { return m_showMenuCards; }
    bool tempShowMenuCards() const { return m_tempShowMenuCards; }
    int tempGridColumns() const { return m_tempGridColumns; }
    bool qrDisplayEnabled() const { return m_qrEnabled; }
    QString qrDisplayPort() const { return m_qrPort; }
    int qrDisplayBaud() const { return m_qrBaud; }
    bool showHoldButton() const { return m_showHold; }
    bool showDueButton() const { return m_showDue; }
    bool showPlaceOrderButton() const { return m_showPlaceOrder; }
    QStringList hiddenCategoryIds() const { return m_hidden; }
    QString categoryLayout() const { return m_layout; }
    QStringList categoryOrder() const { return m_order; }
    QString categoryLayoutSummary() const;
    // Asked of StoreInfoManager on each call and not cached. QML learns of a change only through
    // updated().
    bool retail() const;
    bool qsrMode() const;
    // The result dialog of the last save; empty title: none open.
    QString dialogTitle() const { return m_dialogTitle; }
    // Set together with the title by setDialog, and cleared with it by closeDialog.
    QString dialogText() const { return m_dialogText; }
    QVariantList categoryRows() const { return m_categoryRows; }
    bool categoriesLoading() const { return m_categoriesLoading; }

    bool hasUnsavedChanges() const;
    // Follows the saved style, so a staged change shows here only after a successful save. Any
    // style other than "with_image" counts as without images.
    bool shouldShowImages() const { return m_buttonStyle == QLatin1String("with_image"); }
    int savedGridColumns() const { return m_gridColumns; }
    bool savedAutoPrintKot() const { return m_autoPrintKot; }
    bool savedAggregatorSound() const { return m_aggregatorSound; }
    bool isAutoCategoryLayout() const { return m_layout == QLatin1String("auto"); }
    bool showVerticalCategories() const;
    bool showHorizontalCategories() const;
    Bars resolveCategoryLayout(int count, double width) const;
    Q_INVOKABLE bool isCategoryHidden(const QString& key) const { return m_hidden.contains(key); }

    // The listed categories in the saved order, then the rest as they came;
    // the same list when no order is saved.
    template <class T, class KeyOf>
    QList<T> applyCategoryOrder(const QList<T>& items, KeyOf keyOf) const
    {
        // Without a saved order the list is returned as it is, and keyOf is not called.
        if (m_order.isEmpty())
            return items;
        QList<T> out;
        // keyOf must return the key in the form saveCategoryOrder stored, such as the decimal text
        // of an id. It is called repeatedly for the same item while sorting, so it should be cheap
        // and give the same answer each time.
        for (int i : orderedPositions(items.size(), [&](int at) { return keyOf(items.at(at)); }))
            out.append(items.at(i));
        return out;
    }

    // The staged values stored; the result dialog only while the page lives.
    Q_INVOKABLE void saveSettings(QObject* page);
    // The awaitable form of saveSettings. A null page still saves and only suppresses the dialog.
    QCoro::Task<bool> saveSettingsTask(QPointer<QObject> page);
    // Switches the order subscription to match the flag; it neither stores the flag nor checks
    // whether it changed, which is the save task's part.
    QCoro::Task<> _handleAutoPrintChange(bool enabled);
    Q_INVOKABLE void closeDialog();

    Q_INVOKABLE void setTempButtonStyle(const QString& style);
    Q_INVOKABLE void setTempAutoPrintKot(bool on);
    Q_INVOKABLE void setTempAggregatorSound(bool on);
    Q_INVOKABLE void setTempGridColumns(int columns);
    // Unlike the four setters above, this one and setTempShowMenuCards write to the store at once.
    Q_INVOKABLE void setTempDualScreen(bool on);
    Q_INVOKABLE void setTempShowMenuCards(bool on);
    Q_INVOKABLE void setShowHoldButton(bool on);
    Q_INVOKABLE void setShowDueButton(bool on);
    Q_INVOKABLE void setShowPlaceOrderButton(bool on);
    Q_INVOKABLE void setQrDisplayEnabled(bool on);
    Q_INVOKABLE void setQrDisplayPort(const QString& port);
    Q_INVOKABLE void setQrDisplayBaud(int baud);
    Q_INVOKABLE void setCategoryLayout(const QString& layout);
    Q_INVOKABLE void saveCategoryOrder(const QStringList& keys);
    // An empty order is stored like any other and makes applyCategoryOrder return lists unchanged.
    Q_INVOKABLE void resetCategoryOrder() { saveCategoryOrder({}); }
    Q_INVOKABLE void toggleCategoryHidden(const QString& key);

    // Page helpers.
    Q_INVOKABLE QStringList availablePorts() const;
    Q_INVOKABLE void loadCategoryRows();
    Q_INVOKABLE void showTestScreen();
    QCoro::Task<> runTestScreen();
    // Columns of the preview grid: the chosen count within the width, or as
    // many as keep tiles at most 180 (images) / 150 wide for Auto.
    static int columnsFor(double gridWidth, int columns, bool withImages);
    // Lets QML try a column count, for instance the staged one, without changing any setting.
    Q_INVOKABLE int previewColumns(double gridWidth, int columns, bool withImages) const
    {
        return columnsFor(gridWidth, columns, withImages);
    }
    // Static, so a layout text can be normalised without touching the current layout.
    Q_INVOKABLE static QString normalisedLayout(const QString& layout);

signals:
    // The whole controller: after loading and when the item cards change.
    void updated();
    // Also emitted after a successful save, when the staged values stay but hasUnsavedChanges
    // changes.
    void stagedChanged();
    void displayChanged();
    void buttonsChanged();
    void categoriesChanged();
    void dialogChanged();
    // Emitted when a read starts and again when its rows arrive, so the loading flag and the rows
    // share it. The old rows remain visible in between.
    void categoryRowsChanged();

private:
    // Sorts positions instead of items, which keeps the sorting out of the template and
    // independent of the item type.
    QList<int> orderedPositions(qsizetype count, const std::function<QString(int)>& keyOf) const;
    void store(const QString& key, const QJsonValue& value, const QString& failureLine);
    void setDialog(const QString& title, const QString& text);

    // A reference, not owned; setters write through it and loading reads from it.
    Preferences& m_preferences;
    std::function<QStringList()> m_portLister;
    std::shared_ptr<CustomerDisplay> m_display;
    std::function<QCoro::Task<QList<CategoryRow>>()> m_categoryReader;

    // From here on a member and its temp twin are the saved and the staged value of one setting.
    // They start out equal, so hasUnsavedChanges is false before the first load.
    QString m_buttonStyle = QStringLiteral("with_image");
    QString m_tempButtonStyle = QStringLiteral("with_image");
    bool m_autoPrintKot = false;
    bool m_tempAutoPrintKot = false;
    bool m_aggregatorSound = true;
    bool m_tempAggregatorSound = true;
    bool m_dualScreen = false;
    bool m_tempDualScreen = false;
    bool m_qrEnabled = false;
    QString m_qrPort;
    int m_qrBaud = 9600;
    // Holds only until loading, where the fallback for a missing key depends on whether the store
    // is retail.
    bool m_showMenuCards = true;
    bool m_tempShowMenuCards = true;
    bool m_showHold = true;
    bool m_showDue = false;
    bool m_showPlaceOrder = false;
    // 0 means Auto; a positive number is the chosen count, which columnsFor still limits to what
    // the width allows.
    int m_gridColumns = 0;
    int m_tempGridColumns = 0;
    // Holds each key once: loading skips repeats, and the toggle adds a key only when it was
    // absent.
    QStringList m_hidden;
    QString m_layout = QStringLiteral("vertical");
    // Category keys in display order; empty means the default order.
    QStringList m_order;

    QString m_dialogTitle;
    QString m_dialogText;
    // Maps with "key" and "name", already filtered and sorted for the visibility list.
    QVariantList m_categoryRows;
    bool m_categoriesLoading = false;
    // Number of the newest category read. A read that returns with a lower number is stale and
    // changes nothing.
    quint64 m_categoryRead = 0;
};
