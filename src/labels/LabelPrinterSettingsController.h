#pragma once

#include "LabelData.h"
#include "LabelLanguage.h"
#include "LabelMedia.h"
#include "RollFormat.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PrinterManager;
class PrinterProvider;

namespace labelprint {

// The label printer panel of the Print Labels screen: its working values,
// loaded from storage when it is made and stored only by save() and
// removePrinter(), and the three checks that use them unsaved (test label,
// roll feed, test commands on the clipboard). One lives per opening of the
// panel; work still running when it goes finishes on storage and the
// printer without touching it.
class LabelPrinterSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString printMethod READ printMethod NOTIFY formChanged)
    Q_PROPERTY(QString connectionKind READ connectionKind NOTIFY formChanged)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY formChanged)
    Q_PROPERTY(QString ipText READ ipText WRITE setIpText NOTIFY formChanged)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY formChanged)
    Q_PROPERTY(QString selectedPrinterId READ selectedPrinterId NOTIFY formChanged)
    Q_PROPERTY(QString selectedDescription READ selectedDescription NOTIFY formChanged)
    Q_PROPERTY(bool hasSavedPrinter READ hasSavedPrinter NOTIFY formChanged)
    Q_PROPERTY(QString languageId READ languageId NOTIFY formChanged)
    Q_PROPERTY(bool commandLanguage READ commandLanguage NOTIFY formChanged)
    Q_PROPERTY(bool showsDarkness READ showsDarkness NOTIFY formChanged)
    Q_PROPERTY(int dpi READ dpi NOTIFY formChanged)
    Q_PROPERTY(QString mediaId READ mediaId NOTIFY formChanged)
    Q_PROPERTY(QString mediaDescription READ mediaDescription NOTIFY formChanged)
    Q_PROPERTY(int darkness READ darknessValue NOTIFY formChanged)
    Q_PROPERTY(int paperWidth READ paperWidth NOTIFY formChanged)
    Q_PROPERTY(QString labelSizeId READ labelSizeId NOTIFY formChanged)
    Q_PROPERTY(QString driverPrinterName READ driverPrinterName NOTIFY formChanged)
    Q_PROPERTY(bool useDriverPaper READ useDriverPaper WRITE setUseDriverPaper NOTIFY formChanged)
    Q_PROPERTY(bool directPrintSupported READ directPrintSupported NOTIFY formChanged)
    Q_PROPERTY(QStringList installedPrinters READ installedPrinterChoices NOTIFY formChanged)
    Q_PROPERTY(int driverPrinterIndex READ driverPrinterIndex NOTIFY formChanged)
    Q_PROPERTY(QString rollNotice READ rollNotice NOTIFY formChanged)
    Q_PROPERTY(QString rollNoticeDetail READ rollNoticeDetail NOTIFY formChanged)
    Q_PROPERTY(bool rollNoticeWarning READ rollNoticeWarning NOTIFY formChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY busyChanged)
    Q_PROPERTY(bool aligning READ aligning NOTIFY busyChanged)
    Q_PROPERTY(bool loadingInstalled READ loadingInstalled NOTIFY busyChanged)
    Q_PROPERTY(bool discovering READ discovering NOTIFY discoveryChanged)
    Q_PROPERTY(QVariantList discoveredPrinters READ discoveredPrinters NOTIFY discoveryChanged)
    Q_PROPERTY(QVariantList connectionChoices READ connectionChoices CONSTANT)
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(QVariantList darknessChoices READ darknessChoices CONSTANT)
    Q_PROPERTY(QVariantList mediaChoices READ mediaChoices CONSTANT)
    Q_PROPERTY(QVariantList sizeChoices READ sizeChoices CONSTANT)
public:
    static inline const QString defaultPort = QStringLiteral("9100");

    // provider and printers: the registry's when null (the provider's
    // manager before the registry's).
    explicit LabelPrinterSettingsController(QObject* parent = nullptr);
    LabelPrinterSettingsController(
        PrinterProvider* provider, PrinterManager* printers, QObject* parent = nullptr);
    ~LabelPrinterSettingsController() override;

    // ---- loading and storing
    QCoro::Task<> _loadSavedConfiguration();
    QCoro::Task<> _refreshInstalledPrinters();
    QCoro::Task<> _saveConfiguration();
    QCoro::Task<> _removePrinter();
    // None, with the reason shown, when the form does not make a printer.
    std::optional<ThermalPrinter> _buildPrinterFromForm();

    // ---- checks
    QCoro::Task<> _testPrint();
    // The page's values at the start of a check: it may end while one runs.
    struct CommandSettings {
        LabelLanguage language;
        std::optional<int> darkness;
        int dpi = 203;
        LabelMedia media;
    };
    static QCoro::Task<> _testPrintCommandLanguage(
        PrinterManager* manager, ThermalPrinter printer, CommandSettings settings);
    QCoro::Task<> _testPrintViaDriver();
    QCoro::Task<> _alignRoll();
    QCoro::Task<> _copyTestCommands();
    QCoro::Task<> _searchPrinters();

    // ---- what the panel's controls call
    Q_INVOKABLE void chooseMethod(const QString& method);
    Q_INVOKABLE void chooseConnection(const QString& kind);
    Q_INVOKABLE void chooseLanguage(const QString& id);
    Q_INVOKABLE void chooseDpi(int dpi);
    // -1 is the printer's own darkness.
    Q_INVOKABLE void chooseDarkness(int darkness);
    Q_INVOKABLE void chooseMedia(const QString& id);
    Q_INVOKABLE void choosePaperWidth(int mm);
    Q_INVOKABLE void chooseLabelSize(const QString& id);
    // A printer of the discovered list, by id.
    Q_INVOKABLE void selectPrinter(const QString& id);
    // An entry of installedPrinters; out of range is no printer.
    Q_INVOKABLE void chooseDriverPrinter(int index);
    Q_INVOKABLE void refreshInstalledPrinters();
    Q_INVOKABLE void save();
    Q_INVOKABLE void removePrinter();
    Q_INVOKABLE void testPrint();
    Q_INVOKABLE void alignRoll();
    Q_INVOKABLE void copyTestCommands();
    Q_INVOKABLE void searchPrinters();

    // ---- state
    bool loaded() const { return m_loaded; }
    QString printMethod() const { return m_method; }
    QString connectionKind() const;
    PrinterConnectionType connectionType() const { return m_connection; }
    QString nameText() const { return m_name; }
    void setNameText(const QString& text);
    QString ipText() const { return m_ip; }
    void setIpText(const QString& text);
    QString portText() const { return m_port; }
    void setPortText(const QString& text);
    const std::optional<ThermalPrinter>& selectedPrinter() const { return m_selected; }
    QString selectedPrinterId() const { return m_selected ? m_selected->id : QString(); }
    QString selectedDescription() const;
    bool hasSavedPrinter() const { return m_hasSavedPrinter; }
    LabelLanguage language() const { return m_language; }
    QString languageId() const { return m_language.id(); }
    bool commandLanguage() const;
    bool showsDarkness() const { return commandLanguage() && m_language != LabelLanguage::cpcl; }
    int dpi() const { return m_dpi; }
    LabelMedia media() const { return m_media; }
    QString mediaId() const { return m_media.id(); }
    QString mediaDescription() const { return m_media.description(); }
    std::optional<int> darkness() const { return m_darkness; }
    int darknessValue() const { return m_darkness.value_or(-1); }
    int paperWidth() const { return m_paperWidth == PaperSize::mm58 ? 58 : 80; }
    QString labelSizeId() const { return m_labelSizeId; }
    QString driverPrinterName() const { return m_driverPrinterName; }
    bool useDriverPaper() const { return m_useDriverPaper; }
    void setUseDriverPaper(bool use);
    bool directPrintSupported() const { return m_directPrintSupported; }
    QStringList installedPrinterChoices() const;
    // The chosen name's entry of installedPrinters; -1 for none.
    int driverPrinterIndex() const
    {
        return m_driverPrinterName.isEmpty()
            ? -1
            : int(installedPrinterChoices().indexOf(m_driverPrinterName));
    }
    const RollFormat& rollFormat() const { return m_rollFormat; }
    QString rollNotice() const { return rollNoticeFor(m_rollFormat); }
    QString rollNoticeDetail() const { return rollNoticeDetailFor(m_rollFormat); }
    bool rollNoticeWarning() const { return isStartingSize(m_rollFormat); }
    bool testing() const { return m_testing; }
    bool aligning() const { return m_aligning; }
    bool loadingInstalled() const { return m_loadingInstalled; }
    bool discovering() const;
    QVariantList discoveredPrinters() const;

    static QVariantList connectionChoices();
    static QVariantList languageChoices();
    static QVariantList darknessChoices();
    static QVariantList mediaChoices();
    static QVariantList sizeChoices();

    // ---- rules
    // "Printing on labels 76 × 51 mm, 1 across, 3 mm gap between labels".
    static QString rollNoticeFor(const RollFormat& format);
    static QString rollNoticeDetailFor(const RollFormat& format);
    // 76 × 51 mm, one across, whatever the gaps.
    static bool isStartingSize(const RollFormat& format);
    // The label every check prints.
    static LabelData testLabel();
    // The test label's job in a command language, one copy.
    static QByteArray testCommands(LabelLanguage language, std::optional<int> darkness, int dpi,
        const RollFormat& format, LabelMedia media);
    // The print manager's label size for a size id; 3x2 for any other.
    static ::LabelSize _toLibrarySize(const QString& sizeId);
    // None below 10 mm a side or 100 dpi.
    static std::optional<LabelDimensions> testDimensions(const RollFormat& format, int dpi);

signals:
    void loadedChanged();
    void formChanged();
    void busyChanged();
    void discoveryChanged();

private:
    static void snack(const QString& title, const QString& message, bool error = false);
    void setTesting(bool on);
    void setAligning(bool on);
    void watchProvider();

    QPointer<PrinterProvider> m_provider;
    QPointer<PrinterManager> m_printers;

    bool m_loaded = false;
    QString m_method = QStringLiteral("direct");
    PrinterConnectionType m_connection = PrinterConnectionType::network;
    QString m_name;
    QString m_ip;
    QString m_port = defaultPort;
    std::optional<ThermalPrinter> m_selected;
    bool m_hasSavedPrinter = false;
    LabelLanguage m_language = LabelLanguage::escPos;
    int m_dpi = 203;
    LabelMedia m_media = LabelMedia::gap;
    std::optional<int> m_darkness;
    RollFormat m_rollFormat;
    PaperSize m_paperWidth = PaperSize::mm80;
    QString m_labelSizeId;
    bool m_testing = false;
    bool m_aligning = false;
    QString m_driverPrinterName;
    bool m_useDriverPaper = false;
    bool m_directPrintSupported = false;
    QStringList m_installed;
    bool m_loadingInstalled = false;
};

} // namespace labelprint
