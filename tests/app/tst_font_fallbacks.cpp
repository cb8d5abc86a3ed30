// The fonts Qt falls back to for the characters the house typeface lacks:
// the emoji font is tried after a few families, not after every installed
// one, and each character of the screens keeps the font it was drawn with.

#include "FontFallbacks.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>

// Checks the fallback order from two sides: one test asks fontconfig for its sorted list, the
// other lays out single characters and looks at the font Qt really drew with.
class TestFontFallbacks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QStringList installed = QFontDatabase::families();
        // The expected results depend on these families being present. A skip here, in
        // initTestCase, skips every test of the class instead of failing them on a machine without
        // the fonts.
        for (const char* family : { "Quicksand", "Noto Color Emoji", "DejaVu Sans", "Noto Sans Symbols2" }) {
            if (!installed.contains(QLatin1String(family)))
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps)").arg(QLatin1String(family))));
        }
        FontFallbacks::tryScreensFontsFirst();
    }

    // As Qt asks fontconfig for the fallbacks of a family.
    void emojiFontIsTriedAmongTheFirstFamilies()
    {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Quicksand"));
        // FcFontSort expects a pattern that has been through both substitutions: the
        // configuration's rules first, then the defaults for whatever is still unset.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // FcFalse turns trimming off, so families that add no new characters stay in the list and
        // count towards the emoji font's position.
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        QStringList families;
        for (int i = 0; sorted && i < sorted->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
                // Each style is a font of its own in the set, so Quicksand Regular and Quicksand
                // Bold count as one family here.
                if (!families.contains(name))
                    families << name;
            }
        }
        // Freed before the checks, since a failing QCOMPARE returns at once. The names were copied
        // into QStrings, so they outlive the set.
        if (sorted)
            FcFontSetDestroy(sorted);
        FcPatternDestroy(pattern);
        QCOMPARE(families.value(0), QStringLiteral("Quicksand"));
        const qsizetype emoji = families.indexOf(QStringLiteral("Noto Color Emoji"));
        // indexOf gives -1 for a missing family, which the lower bound rejects too; index 8 is the
        // ninth family.
        QVERIFY2(emoji > 0 && emoji <= 8,
            qPrintable(QStringLiteral("the emoji font is family %1 of %2").arg(emoji).arg(families.size())));
    }

    void eachCharacterKeepsItsFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::newRow("an emoji icon") << QStringLiteral("🛒") << QStringLiteral("Noto Color Emoji");
        QTest::newRow("an icon the symbols font has before the emoji font") << QStringLiteral("📦")
                                                                           << QStringLiteral("Noto Sans Symbols2");
        QTest::newRow("a tick") << QStringLiteral("✓") << QStringLiteral("DejaVu Sans");
        QTest::newRow("an emoji DejaVu draws") << QStringLiteral("😋") << QStringLiteral("DejaVu Sans");
        QTest::newRow("information") << QStringLiteral("ℹ") << QStringLiteral("Noto Sans");
        QTest::newRow("a circled letter") << QStringLiteral("ⓘ") << QStringLiteral("Noto Sans Symbols");
        QTest::newRow("a plain letter") << QStringLiteral("A") << QStringLiteral("Quicksand");
    }

    void eachCharacterKeepsItsFont()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QTextLayout layout(text, QFont(QStringLiteral("Quicksand"), 14));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // Qt starts a new run where the font changes, so a single run means one font drew the
        // whole text.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().rawFont().familyName(), family);
    }
};

QTEST_MAIN(TestFontFallbacks)
#include "tst_font_fallbacks.moc"
