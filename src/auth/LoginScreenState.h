/*
 * Holds what the login page shows and reacts to, apart from the employee data, which stays in
 * LoginController and is reached through a guarded pointer. Input enters through the invokable
 * methods and handleKey(), and the results leave as property signals plus two requests to the
 * page, for scrolling and for giving up focus. The adaptive sizes are not stored: each is computed
 * on reading from the window's width or height, so the page has to pass both in and metricsChanged
 * makes its bindings read again.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <algorithm>

class LoginController;

// The login page's own state: the PIN buffer, the e-mail of the selected
// employee, the employee list's highlight and whether it is open, the
// adaptive sizes, and the process-wide key handling while the page is open.
class LoginScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        LoginController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString pin READ pin NOTIFY pinChanged)
    Q_PROPERTY(int pinLength READ pinLength CONSTANT)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(int highlightIndex READ highlightIndex NOTIFY highlightIndexChanged)
    Q_PROPERTY(bool listOpen READ listOpen NOTIFY listOpenChanged)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY canSignInChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY metricsChanged)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY metricsChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY metricsChanged)
    Q_PROPERTY(qreal brandMargin READ brandMargin NOTIFY metricsChanged)
    Q_PROPERTY(qreal loginMargin READ loginMargin NOTIFY metricsChanged)
    Q_PROPERTY(qreal logoWidth READ logoWidth NOTIFY metricsChanged)
    Q_PROPERTY(qreal logoGap READ logoGap NOTIFY metricsChanged)
    Q_PROPERTY(qreal taglineFont READ taglineFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal taglineGap READ taglineGap NOTIFY metricsChanged)
    Q_PROPERTY(qreal helpPadding READ helpPadding NOTIFY metricsChanged)
    Q_PROPERTY(qreal helpIcon READ helpIcon NOTIFY metricsChanged)
    Q_PROPERTY(qreal helpHeadingFont READ helpHeadingFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal helpLabelFont READ helpLabelFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal helpValueFont READ helpValueFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal welcomeFont READ welcomeFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal subtitleFont READ subtitleFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal blockSpacing READ blockSpacing NOTIFY metricsChanged)
    Q_PROPERTY(qreal pinLabelFont READ pinLabelFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal pinLabelGap READ pinLabelGap NOTIFY metricsChanged)
    Q_PROPERTY(qreal dotSize READ dotSize NOTIFY metricsChanged)
    Q_PROPERTY(qreal keySize READ keySize NOTIFY metricsChanged)
    Q_PROPERTY(qreal keySpacing READ keySpacing NOTIFY metricsChanged)
    Q_PROPERTY(qreal keyFont READ keyFont NOTIFY metricsChanged)
    Q_PROPERTY(qreal keyIcon READ keyIcon NOTIFY metricsChanged)
    Q_PROPERTY(QString logoPath READ logoPath NOTIFY metricsChanged)
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)

public:
    // Both the limit of the buffer and the trigger: reaching it starts the login.
    static constexpr int kPinLength = 6;
    // Compared with the window width; 899 is compact, 900 is not.
    static constexpr qreal kCompactBelow = 900;
    // Scroll distance for one row, so row 3 is asked for at 210. It has to match the row pitch the
    // page draws, or scrolling by keyboard drifts from the highlight.
    static constexpr qreal kRowStep = 70;

    explicit LoginScreenState(QObject* parent = nullptr);
    ~LoginScreenState() override;

    LoginController* controller() const;
    // The controller is not owned. Setting the same one again does nothing, and null is accepted:
    // the row count is then 0 and canSignIn is false.
    void setController(LoginController* controller);

    QString pin() const { return m_pin; }
    int pinLength() const { return kPinLength; }
    QString email() const { return m_email; }
    int highlightIndex() const { return m_highlight; }
    bool listOpen() const { return m_listOpen; }
    // True with a controller that has a selected employee and is not loading, and a PIN of full
    // length.
    bool canSignIn() const;

    qreal windowWidth() const { return m_width; }
    qreal windowHeight() const { return m_height; }
    void setWindowWidth(qreal width);
    void setWindowHeight(qreal height);
    bool compact() const { return m_width < kCompactBelow; }
    qreal brandMargin() const { return compact() ? 24 : 40; }
    qreal loginMargin() const { return compact() ? 28 : 56; }
    // At height 800 this is 128; at 600 the product 96 is raised to 100, and at 1200 the product
    // 192 is cut to 180.
    qreal logoWidth() const { return adaptive(0.16, 100, 180); }
    qreal logoGap() const { return adaptive(0.025, 16, 24); }
    qreal taglineFont() const { return adaptive(0.022, 18, 24); }
    qreal taglineGap() const { return adaptive(0.022, 14, 24); }
    qreal helpPadding() const { return adaptive(0.02, 12, 20); }
    qreal helpIcon() const { return adaptive(0.02, 14, 18); }
    qreal helpHeadingFont() const { return adaptive(0.018, 13, 16); }
    qreal helpLabelFont() const { return adaptive(0.012, 10, 11); }
    qreal helpValueFont() const { return adaptive(0.015, 11, 14); }
    qreal welcomeFont() const { return adaptive(0.048, 18, 26); }
    qreal subtitleFont() const { return adaptive(0.022, 11, 14); }
    qreal blockSpacing() const { return adaptive(0.022, 10, 18); }
    qreal pinLabelFont() const { return adaptive(0.018, 11, 14); }
    qreal pinLabelGap() const { return adaptive(0.018, 10, 16); }
    qreal dotSize() const { return adaptive(0.025, 14, 22); }
    // 68 at height 800. The font and icon sizes of the keys derive from this clamped value, not
    // from the height directly.
    qreal keySize() const { return adaptive(0.085, 52, 72); }
    qreal keySpacing() const { return adaptive(0.012, 8, 12); }
    // With keys of 68 this gives 25.84; keys below about 63 get the minimum of 24.
    qreal keyFont() const { return std::clamp(keySize() * 0.38, 24.0, 36.0); }
    qreal keyIcon() const { return std::clamp(keySize() * 0.38, 24.0, 34.0); }
    // The product logo for the configured outlet type.
    QString logoPath() const;
    QString supportPhone() const;
    QString supportEmail() const;

    // The page opened: loads the list, starts the MQTT connection and takes
    // the process's key events until closed().
    Q_INVOKABLE void opened();
    // Stops the key handling, closes the list and drops the highlight; the PIN, the e-mail and the
    // controller's selection stay as they are. Calling it on a closed page does nothing.
    Q_INVOKABLE void closed();

    // Appends the text as given without checking that it is a digit, so callers must pass exactly
    // one.
    Q_INVOKABLE void onNumberTap(const QString& digit);
    Q_INVOKABLE void onBackspace();
    Q_INVOKABLE void onClear();
    // Does nothing unless the PIN is full and a controller is set; otherwise hands over the
    // trimmed e-mail and the PIN without waiting for the outcome, which the controller reports.
    Q_INVOKABLE void handleLogin();
    // The row counts within the filtered list, not the full one; a row outside it, or a closed
    // page, is ignored.
    Q_INVOKABLE void selectUser(int row);
    // The employee field's clear button.
    Q_INVOKABLE void clearField();
    // Text typed into the employee field.
    Q_INVOKABLE void onFieldTextEdited(const QString& text);
    Q_INVOKABLE void closeList();

    // The key table of the page; true when the key was handled (consumed).
    bool handleKey(int key);

signals:
    void controllerChanged();
    void pinChanged();
    void emailChanged();
    void highlightIndexChanged();
    void listOpenChanged();
    // Sent for changes of the PIN, the controller, its selection and its loading state, the inputs
    // of canSignIn.
    void canSignInChanged();
    // One signal for both window dimensions and the values derived from them, so a new size
    // refreshes the whole layout.
    void metricsChanged();
    // The list should scroll to this row's offset.
    void scrollRequested(qreal offset);
    // The employee field should give up the keyboard focus.
    void fieldFocusReleased();

protected:
    // Installed on the application, so it sees events of other objects too. Returning true stops
    // the key there; what handleKey() declines goes on to the window and the focused item.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A share of the window height held between lo and hi; lo must not exceed hi, as std::clamp
    // requires.
    qreal adaptive(qreal factor, qreal lo, qreal hi) const
    {
        return std::clamp(m_height * factor, lo, hi);
    }
    QCoro::Task<> runLogin(QString email, QString pin);
    void setPin(const QString& pin);
    void setHighlight(int index);
    void setListOpen(bool open);
    void setEmail(const QString& email);
    // Rows of the filtered list, 0 without a controller, so callers need no null check of their
    // own.
    int rowCount() const;

    // Becomes null by itself when the controller is deleted, which can happen while the page is
    // still there.
    QPointer<LoginController> m_controller;
    QString m_pin;
    QString m_email;
    // -1 means no row is highlighted; new text in the field, a selection and closing the list
    // return to it.
    int m_highlight = -1;
    bool m_listOpen = false;
    // True from opened() to closed(); selecting and editing the employee field are ignored outside
    // that span.
    bool m_active = false;
    // The sizes are computed from these starting values until the page reports its real ones.
    qreal m_width = 1280;
    qreal m_height = 800;
};
