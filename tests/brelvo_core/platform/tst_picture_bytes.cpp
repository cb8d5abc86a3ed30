/*
 * Checks which byte strings PictureBytes::refusal() turns down, using crafted PNG, icon, PDF and
 * JPEG data. An empty reason means accepted, and several PNG rows move one chunk's declared length
 * around the exact point where it no longer fits the file.
 */
#include "HostilePictures.h"
#include "PictureBytes.h"

#include <QtTest>

namespace {
// Where the extra chunk's data starts: after the signature, IHDR and its
// own length and type.
constexpr qsizetype extraChunkData = 8 + 25 + 8;
}

class TestPictureBytes : public QObject {
    Q_OBJECT
private slots:
    void refusesWhatDeclaresMoreThanItHolds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        const QByteArray png = HostilePictures::png();
        const QByteArray huge = HostilePictures::pngDeclaring(1'852'798'053);
        // The rest of the file is the chunk's data and, in its last four
        // bytes, its CRC.
        const quint32 fits = quint32(HostilePictures::pngDeclaring(0).size() - extraChunkData - 4);
        QTest::newRow("a PNG") << png << false;
        // For a 184-byte file, fits is 184 - 41 - 4 = 139: a declared length of 139 ends exactly
        // with the file, while 140 needs one byte more.
        QTest::newRow("a chunk that ends with the file") << HostilePictures::pngDeclaring(fits) << false;
        QTest::newRow("a chunk one byte longer") << HostilePictures::pngDeclaring(fits + 1) << true;
        QTest::newRow("a text chunk of 1.8 GB in 184 bytes") << huge << true;
        // PNG limits a chunk length to 2^31 - 1, and 0x80000000 is one above that.
        QTest::newRow("a chunk beyond what any PNG may hold") << HostilePictures::pngDeclaring(0x80000000u) << true;
        // The closing chunk of a PNG takes 12 bytes, so cutting 8 leaves only its length field.
        QTest::newRow("a PNG cut inside its last chunk header") << png.left(png.size() - 8) << false;
        QTest::newRow("an icon holding a PNG") << HostilePictures::inIcon(png) << false;
        QTest::newRow("an icon holding the 1.8 GB chunk") << HostilePictures::inIcon(huge) << true;
        QTest::newRow("an icon entry past the file's end")
            << HostilePictures::inIcon(png).left(6 + 16 + png.size() - 1) << true;
        QTest::newRow("a PDF page") << HostilePictures::pdfPage(100, 100) << true;
        QTest::newRow("a JPEG") << HostilePictures::jpeg() << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void refusesWhatDeclaresMoreThanItHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        const QString why = PictureBytes::refusal(bytes);
        // A missing reason fails a row that expects refusal, and any reason fails a row that
        // expects none.
        QVERIFY2(why.isEmpty() != refused, qPrintable(why));
    }
};

QTEST_MAIN(TestPictureBytes)
#include "tst_picture_bytes.moc"
