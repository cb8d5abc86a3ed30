/*
 * Exposes the current display message to QML as properties, read-only apart from the height the
 * screen reports back. The getters work their values out of m_message on the spot, and the single
 * changed() signal serves all properties, so one setMessage() makes the bindings read again. The
 * QR size also depends on the reported height, and the phone prompt on the callback. Typed digits
 * travel the other way, through submitPhone() to that callback.
 */
#pragma once

#include "CustomerDisplayContent.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the customer display screen draws: one message, read field by field,
// and the phone callback its keypad hands a typed number to. The host sets a
// new message for every frame; the screen keeps nothing of its own.
class CustomerDisplayScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the display's host")
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString orderNumber READ orderNumber NOTIFY changed)
    Q_PROPERTY(QString paymentCaption READ paymentCaption NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString savingsText READ savingsText NOTIFY changed)
    Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY changed)
    Q_PROPERTY(QString orderTypeText READ orderTypeText NOTIFY changed)
    Q_PROPERTY(QString orderNote READ orderNote NOTIFY changed)
    Q_PROPERTY(QString businessName READ businessName NOTIFY changed)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(bool phonePromptShown READ phonePromptShown NOTIFY changed)
    Q_PROPERTY(bool phoneSearching READ phoneSearching NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString busyText READ busyText NOTIFY changed)
    Q_PROPERTY(QString qrData READ qrData NOTIFY changed)
    Q_PROPERTY(QString qrImage READ qrImage NOTIFY changed)
    Q_PROPERTY(bool qrImageInline READ qrImageInline NOTIFY changed)
    Q_PROPERTY(QString gatewayText READ gatewayText NOTIFY changed)
    Q_PROPERTY(QString gatewayLogo READ gatewayLogo NOTIFY changed)
    Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY changed)
    Q_PROPERTY(qreal qrSide READ qrSide NOTIFY changed)
public:
    using PhoneCallback = std::function<void(const QString& digits)>;

    explicit CustomerDisplayScreenState(QObject* parent = nullptr);

    const CustomerDisplayContent& message() const { return m_message; }
    void setMessage(const CustomerDisplayContent& message);
    // Without a callback the phone prompt is never shown.
    void setPhoneCallback(PhoneCallback callback);
    bool hasPhoneCallback() const { return bool(m_onPhone); }

    QString mode() const { return CustomerDisplayContent::modeName(m_message.mode); }
    QString amountText() const { return m_message.amountText; }
    QString orderNumber() const { return m_message.orderNumber; }
    // Falls back to "Scan to pay" when the message has no caption.
    QString paymentCaption() const;
    QString hint() const { return m_message.hint; }
    QVariantList lines() const;
    QVariantList rows() const;
    QString savingsText() const { return m_message.savingsText; }
    QString customerName() const { return m_message.customerName; }
    QString pointsText() const { return m_message.pointsText; }
    QString orderTypeText() const { return m_message.orderTypeText; }
    QString orderNote() const { return m_message.orderNote; }
    QString businessName() const { return m_message.businessName; }
    QString logoUrl() const { return m_message.logoUrl; }
    bool phonePromptShown() const { return m_message.askPhone && m_onPhone; }
    // The status is plain text: "searching" is matched here and "error" in phoneError(); another
    // value shows neither.
    bool phoneSearching() const { return m_message.phoneStatus == QLatin1String("searching"); }
    QString phoneError() const;
    // Empty outside cart mode, even if the message carries a busy text.
    QString busyText() const;
    QString qrData() const { return m_message.qrData.value_or(QString()); }
    // Gives the image address only when qrData is empty, so the screen has one source for the code
    // at a time.
    QString qrImage() const;
    // Tests the result of qrImage(), so it is false whenever qrData is drawn, even if the image
    // address starts with "data:".
    bool qrImageInline() const { return qrImage().startsWith(QLatin1String("data:")); }
    QString gatewayText() const;
    // Looks for a bundled PNG named after the trimmed, lower-case gateway key; empty when there is
    // no such resource.
    QString gatewayLogo() const;
    qreal screenHeight() const { return m_screenHeight; }
    void setScreenHeight(qreal height);
    // A share of the height, 0.55 or 0.48 when a gateway is named, held between 160 and 900. A
    // height of 1000 gives 550 or 480; 2000 without a gateway gives 1100, cut to 900; the initial
    // 0 gives 160.
    qreal qrSide() const;

    // The keypad's number; an empty one calls nothing.
    Q_INVOKABLE void submitPhone(const QString& digits);

signals:
    void changed();

private:
    CustomerDisplayContent m_message;
    PhoneCallback m_onPhone;
    qreal m_screenHeight = 0;
};
