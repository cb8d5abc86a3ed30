#pragma once

#include "LabelCommandJobs.h"
#include "LabelLanguage.h"
#include "LabelMedia.h"
#include "LabelPrintRow.h"
#include "LabelPrintingService.h"
#include "LabelSize.h"
#include "LabelTemplate.h"
#include "Product.h"
#include "RollFormat.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Preferences;
class PrinterManager;

namespace labelprint {

// The label printing table: rows of products kept across restarts, the
// template, size and content options, the label printer settings of the
// device, and printing by printer commands, through the printer driver or
// through the print manager's own label layouts. Lives while the label
// printing screen is open.
class LabelPrintingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered by the label printing screen")
    Q_PROPERTY(QVariantList rows READ rowMaps NOTIFY rowsChanged)
    Q_PROPERTY(int totalLabels READ totalLabels NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList templates READ templateMaps NOTIFY templatesChanged)
    Q_PROPERTY(QString selectedTemplateId READ selectedTemplateId WRITE setSelectedTemplateId NOTIFY
            selectionChanged)
    Q_PROPERTY(
        QString selectedSizeId READ selectedSizeId WRITE setSelectedSizeId NOTIFY selectionChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting NOTIFY printingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int productCount READ productCount NOTIFY productsChanged)
    Q_PROPERTY(bool isLoadingProducts READ isLoadingProducts NOTIFY productsChanged)
    Q_PROPERTY(
        bool printIngredients READ printIngredients WRITE setPrintIngredients NOTIFY optionsChanged)
    Q_PROPERTY(
        bool printAllergens READ printAllergens WRITE setPrintAllergens NOTIFY optionsChanged)
    Q_PROPERTY(bool expiryMonthYearOnly READ expiryMonthYearOnly WRITE setExpiryMonthYearOnly NOTIFY
            optionsChanged)
    Q_PROPERTY(QVariant businessNameChoice READ businessNameChoiceValue WRITE
            setBusinessNameChoiceValue NOTIFY optionsChanged)
    Q_PROPERTY(bool printBusinessName READ printBusinessName NOTIFY optionsChanged)
    Q_PROPERTY(
        bool printBranchName READ printBranchName WRITE setPrintBranchName NOTIFY optionsChanged)
    Q_PROPERTY(QString customBusinessName READ customBusinessName NOTIFY optionsChanged)
    Q_PROPERTY(QString customBranchName READ customBranchName NOTIFY optionsChanged)
    Q_PROPERTY(QString customAddress READ customAddress NOTIFY optionsChanged)
    Q_PROPERTY(bool printAddress READ printAddress WRITE setPrintAddress NOTIFY optionsChanged)
    Q_PROPERTY(QString printMethod READ printMethod NOTIFY printerSettingsChanged)
    Q_PROPERTY(QString labelLanguageId READ labelLanguageId NOTIFY printerSettingsChanged)
    Q_PROPERTY(bool hasLabelPrinter READ hasLabelPrinter NOTIFY printerSettingsChanged)
    Q_PROPERTY(bool usesDriver READ usesDriver NOTIFY printerSettingsChanged)
    Q_PROPERTY(bool usesRollFormat READ usesRollFormat NOTIFY printerSettingsChanged)
    Q_PROPERTY(QVariantMap rollFormat READ rollFormatMap NOTIFY rollFormatChanged)
    Q_PROPERTY(QString printerStatus READ printerStatus NOTIFY printerSettingsChanged)
    Q_PROPERTY(bool printerStatusDimmed READ printerStatusDimmed NOTIFY printerSettingsChanged)
    Q_PROPERTY(QVariantList sizes READ sizeMaps CONSTANT)
    Q_PROPERTY(QVariantMap preview READ previewValues NOTIFY previewChanged)
public:
    using ProductPtr = std::shared_ptr<const Product>;

    static inline const QString rowsKey = QStringLiteral("label_print_rows");
    static inline const QString sizeKey = QStringLiteral("label_printer_size");
    static inline const QString ingredientsKey = QStringLiteral("label_print_ingredients");
    static inline const QString allergensKey = QStringLiteral("label_print_allergens");
    static inline const QString monthYearKey = QStringLiteral("label_expiry_month_year");
    static inline const QString businessNameKey = QStringLiteral("label_print_business_name");
    static inline const QString branchNameKey = QStringLiteral("label_print_branch_name");
    static inline const QString customBusinessKey = QStringLiteral("label_custom_business_name");
    static inline const QString customBranchKey = QStringLiteral("label_custom_branch_name");
    static inline const QString customAddressKey = QStringLiteral("label_custom_address");
    static inline const QString printAddressKey = QStringLiteral("label_print_address");
    static inline const QString previewFileName = QStringLiteral("labels_preview.pdf");

    static constexpr qint64 copyPauseMs = 500;
    static constexpr qint64 jobPauseMs = 700;
    static constexpr qint64 driverPauseMs = 500;
    static constexpr qint64 printFailedMs = 6000;
    static constexpr qint64 shortenedMs = 6000;
    static constexpr qint64 pdfNoticeMs = 3000;

    // An inventory answer's expiry: "2026-05-31", "2026-05-31T00:00:00",
    // with or without a zone; nothing for anything else.
    static std::optional<QDateTime> parseExpiry(const QString& text);

    // printers: the print manager, the registry's when null. preferences
    // and rowStore: the process's stores when null.
    explicit LabelPrintingController(PrinterManager* printers = nullptr,
        Preferences* preferences = nullptr, Preferences* rowStore = nullptr,
        QObject* parent = nullptr);
    ~LabelPrintingController() override;

    // Registry hook: starts the loading once.
    void onInit();

    // ---- loading
    QCoro::Task<> _initialize();
    QCoro::Task<> loadProducts();
    QCoro::Task<> fetchTemplates();
    QCoro::Task<> _loadSavedConfiguration();
    QCoro::Task<> reloadPrinter();
    QCoro::Task<> _loadSavedRows();
    void _restoreSavedRowItems();
    // The screen reads the settings again when its printer drawer closes.
    Q_INVOKABLE void reloadConfiguration();

    // ---- rows; an index outside the table is ignored
    Q_INVOKABLE void addRow();
    void updateRow(int index, const LabelPrintRow& row);
    Q_INVOKABLE void deleteRow(int index);
    Q_INVOKABLE void clearAllRows();
    void selectItemForRow(int index, const Product& product);
    // The picker's choice, by product id; an unknown id is ignored.
    Q_INVOKABLE void selectProductForRow(int index, const QString& productId);
    Q_INVOKABLE void updateBatchNumber(int index, const QString& text);
    Q_INVOKABLE void generateAutoBatch(int index);
    void updatePackQuantity(int index, std::optional<int> value);
    QCoro::Task<> _autoFillInventoryData(int index, Product product);

    // ---- what the screen's cells type; text that does not read leaves
    // the weight alone, makes one copy, or clears the pack quantity
    Q_INVOKABLE void setRowWeightText(int index, const QString& text);
    Q_INVOKABLE void setRowQuantityText(int index, const QString& text);
    Q_INVOKABLE void setRowPackQuantityText(int index, const QString& text);
    Q_INVOKABLE void setRowExpiry(int index, const QDateTime& expiry);
    // The expiry pickers' days at the tap: "first" now, "last" ten years on,
    // "initial" the row's expiry or a month on.
    Q_INVOKABLE QVariantMap expiryRange(int index) const;
    // Where the row with that uid stands now; -1 when it is gone.
    Q_INVOKABLE int indexOfUid(const QString& uid) const;
    Q_INVOKABLE void print();
    Q_INVOKABLE void openPdf();

    // ---- settings
    QCoro::Task<> setStoreDetails(QString address, QString branchName, QString businessName);
    // The store details dialog: its boxes start with the custom texts, each
    // falling back to the store's value ("business", "branch", "address").
    Q_INVOKABLE QVariantMap storeDetailsTexts() const;
    // The store's own values for labels, empty where the store has none.
    Q_INVOKABLE static QVariantMap storeInfoTexts();
    // Stores the texts as typed (trimmed), then says storeDetailsSaved.
    Q_INVOKABLE void saveStoreDetails(
        const QString& businessName, const QString& branchName, const QString& address);
    // Kept and stored only when the whole format is valid.
    QCoro::Task<> setRollFormat(RollFormat format);
    QCoro::Task<> saveConfiguration();
    Q_INVOKABLE void requestSaveConfiguration();

    // ---- printing
    bool validateRows();
    QCoro::Task<> printAllLabels();
    QCoro::Task<> openPdfPreview();
    LabelData previewLabelData() const;

    // ---- state
    const QList<LabelPrintRow>& rows() const { return m_rows; }
    QVariantList rowMaps() const;
    const QList<LabelTemplate>& templates() const { return m_templates; }
    QVariantList templateMaps() const;
    const QList<ProductPtr>& products() const { return m_products; }
    ProductPtr productById(const QString& id) const;
    int productCount() const { return int(m_products.size()); }
    bool isLoading() const { return m_isLoading; }
    bool isPrinting() const { return m_isPrinting; }
    bool isLoadingProducts() const { return m_isLoadingProducts; }
    QString errorMessage() const { return m_errorMessage; }
    const QList<std::optional<QString>>& savedRowItemIds() const { return m_savedRowItemIds; }

    bool printIngredients() const { return m_printIngredients; }
    void setPrintIngredients(bool on);
    bool printAllergens() const { return m_printAllergens; }
    void setPrintAllergens(bool on);
    bool expiryMonthYearOnly() const { return m_expiryMonthYearOnly; }
    void setExpiryMonthYearOnly(bool on);
    std::optional<bool> businessNameChoice() const { return m_businessNameChoice; }
    void setBusinessNameChoice(bool on);
    QVariant businessNameChoiceValue() const;
    void setBusinessNameChoiceValue(const QVariant& value);
    bool printBranchName() const { return m_printBranchName; }
    void setPrintBranchName(bool on);
    QString customBusinessName() const { return m_customBusinessName; }
    QString customBranchName() const { return m_customBranchName; }
    QString customAddress() const { return m_customAddress; }
    bool printAddress() const { return m_printAddress; }
    void setPrintAddress(bool on);

    const std::optional<ThermalPrinter>& labelPrinter() const { return m_labelPrinter; }
    bool hasLabelPrinter() const { return m_labelPrinter.has_value(); }
    const std::optional<LabelTemplate>& selectedTemplate() const { return m_selectedTemplate; }
    QString selectedTemplateId() const;
    void setSelectedTemplateId(const QString& id);
    const std::optional<LabelSize>& selectedSize() const { return m_selectedSize; }
    QString selectedSizeId() const;
    void setSelectedSizeId(const QString& id);
    PrinterProtocol protocol() const { return m_protocol; }
    QString printMethod() const { return m_printMethod; }
    LabelLanguage labelLanguage() const { return m_labelLanguage; }
    QString labelLanguageId() const { return m_labelLanguage.id(); }
    int dpi() const { return m_dpi; }
    LabelMedia media() const { return m_media; }
    std::optional<int> darkness() const { return m_darkness; }
    const RollFormat& rollFormat() const { return m_rollFormat; }
    QVariantMap rollFormatMap() const;
    QString driverPrinterName() const { return m_driverPrinterName; }
    bool directPrintSupported() const { return m_directPrintSupported; }

    // ---- derived
    QString printerStatus() const;
    bool printerStatusDimmed() const;
    static QVariantList sizeMaps();
    // What the on-screen preview draws: the first chosen product, the
    // template, the size and the label of previewLabelData.
    QVariantMap previewValues() const;
    // "2.5", "3.0": a whole number keeps its ".0".
    static QString weightText(std::optional<double> weight);
    int totalLabels() const;
    bool usesDriver() const { return m_printMethod == QLatin1String("driver"); }
    bool usesRollFormat() const;
    QString labelAddress() const;
    bool printBusinessName() const;

    static bool isPrintable(const LabelPrintRow& row);
    static bool isWeightEnabled(const Product& product);
    static LabelTemplateType _getTemplateType(const QString& id);
    static PrinterProtocol _printerProtocolFromString(const QString& text);
    static PrinterProtocol protocolForLanguage(LabelLanguage language);
    static bool isCommandLanguage(LabelLanguage language);
    static std::optional<QString> _typed(const QString& text);
    // "2 pages, 3 labels — opening…".
    static QString pdfNotice(int labels, int columns);

signals:
    void rowsChanged();
    void templatesChanged();
    void selectionChanged();
    void loadingChanged();
    void printingChanged();
    void errorMessageChanged();
    void productsChanged();
    void optionsChanged();
    void printerSettingsChanged();
    void rollFormatChanged();
    void previewChanged();
    void storeDetailsSaved();

private:
    QList<LabelPrintRow> printableRows() const;
    LabelContentOptions contentOptions() const;
    // Every label to print, each with the index of its row in `rows`.
    QList<LabelData> _labelsFor(
        const QList<LabelPrintRow>& rows, QList<int>* sources = nullptr) const;
    QCoro::Task<bool> _printViaCommands(QList<LabelPrintRow> rows);
    QCoro::Task<bool> _printViaDriver(QList<LabelPrintRow> rows);
    void _saveRows();
    void setRows(QList<LabelPrintRow> rows, bool save = true);
    void setErrorMessage(const QString& text);
    void setLoading(bool on);
    void setPrinting(bool on);
    void notice(const QString& kind, const QString& title, const QString& message, qint64 ms);

    LabelPrintingService m_labelService;
    QPointer<PrinterManager> m_printers;
    Preferences* m_preferences;
    Preferences* m_rowStore;
    bool m_initStarted = false;

    QList<LabelPrintRow> m_rows;
    QList<LabelTemplate> m_templates;
    bool m_isLoading = false;
    bool m_isPrinting = false;
    QString m_errorMessage;
    QList<ProductPtr> m_products;
    bool m_isLoadingProducts = false;
    bool m_printIngredients = true;
    bool m_printAllergens = true;
    bool m_expiryMonthYearOnly = false;
    std::optional<bool> m_businessNameChoice;
    bool m_printBranchName = false;
    QString m_customBusinessName;
    QString m_customBranchName;
    QString m_customAddress;
    bool m_printAddress = false;
    QList<std::optional<QString>> m_savedRowItemIds;
    std::optional<ThermalPrinter> m_labelPrinter;
    std::optional<LabelTemplate> m_selectedTemplate;
    std::optional<LabelSize> m_selectedSize;
    PrinterProtocol m_protocol = PrinterProtocol::escPos;
    QString m_printMethod = QStringLiteral("direct");
    LabelLanguage m_labelLanguage = LabelLanguage::escPos;
    int m_dpi = 203;
    LabelMedia m_media;
    std::optional<int> m_darkness;
    RollFormat m_rollFormat;
    QString m_driverPrinterName;
    bool m_directPrintSupported = false;
};

} // namespace labelprint
