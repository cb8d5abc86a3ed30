#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QPaintDevice;

namespace labelprint {

// A column of text blocks stacked from the top, measured and painted in
// the units of one paint device (a PDF page). Sizes are given in points.
class LabelPdfBlocks {
public:
    enum class Align { left, center };

    LabelPdfBlocks(const QPaintDevice* device, double unitsPerPoint);

    // A paragraph wrapped at the column width, at most maxLines lines
    // (0: no limit).
    void text(const QString& text, double sizePt, bool bold = false, int maxLines = 0,
        Align align = Align::left, double spaceAbovePt = 0);
    void space(double heightPt);
    // One line with a text at each end.
    void ends(const QString& left, double leftSizePt, bool leftBold, const QString& right,
        double rightSizePt);
    // Every block centred across the column.
    void centerAll() { m_centerAll = true; }
    bool isEmpty() const { return m_blocks.isEmpty(); }

    double height(double width) const;
    void paint(QPainter& painter, double left, double top, double width) const;

    // The lines of a text wrapped at a width in device units.
    static QStringList wrap(const QString& text, const QFont& font, const QPaintDevice* device,
        double width, int maxLines);

private:
    struct Block {
        enum class Kind { text, space, ends } kind = Kind::text;
        QString text;
        double sizePt = 0;
        bool bold = false;
        int maxLines = 0;
        Align align = Align::left;
        double spaceAbovePt = 0;
        QString right;
        double rightSizePt = 0;
    };
    QFont fontOf(double sizePt, bool bold) const;
    double lineHeight(const QFont& font) const;

    const QPaintDevice* m_device;
    double m_unit;
    bool m_centerAll = false;
    QList<Block> m_blocks;
};

} // namespace labelprint
