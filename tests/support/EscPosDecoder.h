#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// One thing a printer does with a stretch of ESC/POS bytes.
struct EscPosElement {
    enum class Kind { init, text, feed, picture, cut };
    Kind kind = Kind::text;
    QString text; // text: the printed line, Latin-1 decoded
    char align = 'L'; // text: the printer's alignment at the line end
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    int width = 1;
    int height = 1;
    int feedLines = 0; // feed: ESC d n
    QImage picture; // picture: the dots, black on white, bands of 24 rows
    qsizetype begin = 0; // bytes from the end of the previous element
    qsizetype end = 0;

    // "C B 2x2|** TEST PRINT **", "L|", "[feed 1]", "[picture 250x264]",
    // "[init]", "[cut]"; style tokens are B, R and U, size when not 1x1.
    QString describe() const;
};

// Reads ESC/POS bytes back into styled text lines, feeds, pictures and
// cuts, the way a printer would; refuses any byte it does not know.
class EscPosDecoder {
public:
    static QList<EscPosElement> decode(const QByteArray& bytes, QString* error = nullptr);
    // The describe() of every element; an undecodable stream ends with
    // "[error …]".
    static QStringList describe(const QByteArray& bytes);
    static QList<QImage> pictures(const QByteArray& bytes);

    // Fixture format: two hex digits per byte; blanks, line breaks and
    // lines starting with "#" are ignored.
    static QByteArray fromHex(const QString& text, bool* ok = nullptr);
    static QByteArray readHexFile(const QString& path, bool* ok = nullptr);
    // The fixture text of bytes: each element as a "#" line of its
    // description followed by its bytes.
    static QString toHexFixture(const QByteArray& bytes, const QString& title);
};
