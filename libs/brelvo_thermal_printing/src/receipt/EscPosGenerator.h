#pragma once

#include "ThermalPrinter.h"

#include <QByteArray>
#include <QImage>
#include <QString>

enum class PosAlign { left, center, right };

// One text style as the printer keeps it between commands.
struct PosStyles {
    PosAlign align = PosAlign::left;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    int font = 0; // font A
    int height = 1; // 1 to 8
    int width = 1; // 1 to 8

    bool operator==(const PosStyles&) const = default;
};

// Builds ESC/POS commands for one printout. It remembers the style it last
// sent and only sends the attributes that change, so a fresh generator is
// needed for every printout. Texts are encoded as Latin-1.
class EscPosGenerator {
public:
    explicit EscPosGenerator(PaperSize paperSize = PaperSize::mm80);

    PaperSize paperSize() const { return m_paperSize; }
    const PosStyles& styles() const { return m_styles; }

    // ESC $ 0 0, the style changes, FS ., the text, LF. Throws EscPosError
    // when the text holds a character outside Latin-1.
    QByteArray text(const QString& text, const PosStyles& styles = {});
    // The same without the final LF.
    QByteArray textWithoutLineEnd(const QString& text, const PosStyles& styles = {});
    QByteArray emptyLines(int count) const;
    // A line of count copies of ch in the default style.
    QByteArray rule(QChar ch, int count);
    static QByteArray feed(int lines); // ESC d n
    static void appendFeed(QByteArray& out, int lines);
    // count bytes added to the end of out.
    static void appendBytes(QByteArray& out, const char* bytes, qsizetype count);
    static QByteArray cut(); // five LF and a full cut
    // The picture centred in 24-dot double-density bands; dark opaque
    // pixels print.
    QByteArray image(const QImage& picture);

    // The style commands that bring the printer from the remembered style
    // to styles, always followed by FS .; the record then holds styles.
    QByteArray setStyles(const PosStyles& styles);

    // The same commands as text() and image(), added to the end of out.
    void appendText(QByteArray& out, QStringView text, const PosStyles& styles = {});
    void appendImage(QByteArray& out, const QImage& picture);

    static QByteArray encodeLatin1(const QString& text);

private:
    void appendTextBytes(QByteArray& out, QStringView text, const PosStyles& styles, bool lineEnd);

    PaperSize m_paperSize;
    PosStyles m_styles;
};

// A failure inside a rendering; the renderer turns it into its error text.
class EscPosError {
public:
    explicit EscPosError(QString message)
        : m_message(std::move(message))
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
