/*
 * Carries typed text and list choices into the controller's roll format and brings the stored
 * result back as text. The edit and choose methods each build a set of changes that _update merges
 * into the controller's format; when the controller signals rollFormatChanged, _sync refreshes the
 * texts and the custom size flag and tells the panel. Columns and summary are worked out from the
 * current format on each read, with the default format used while there is no controller.
 */
#include "RollFormatFields.h"

#include "LabelStockSize.h"

#include <cmath>

namespace labelprint {

namespace {

    std::optional<double> numberOf(const QString& text)
    {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    double fieldValue(const RollFormat& f, RollFormatFields::Field field)
    {
        switch (field) {
        case RollFormatFields::Width:
            return f.labelWidthMm;
        case RollFormatFields::Height:
            return f.labelHeightMm;
        case RollFormatFields::Gap:
            return f.gapMm;
        case RollFormatFields::RowGap:
            return f.rowGapMm;
        case RollFormatFields::Shift:
            return f.shiftXMm;
        }
        return 0;
    }

} // namespace

RollFormatFields::RollFormatFields(QObject* parent)
    : QObject(parent)
{
}

void RollFormatFields::setController(LabelPrintingController* controller)
{
    if (m_controller == controller)
        return;
    // The old controller's signal is dropped first, otherwise its later changes would still run
    // _sync here.
    disconnect(m_watch);
    m_controller = controller;
    m_synced = false;
    if (controller) {
        _sync();
        m_synced = true;
        m_watch = connect(controller, &LabelPrintingController::rollFormatChanged, this,
            &RollFormatFields::_sync);
    }
    emit controllerChanged();
    emit formatChanged();
}

RollFormat RollFormatFields::format() const
{
    return m_controller ? m_controller->rollFormat() : RollFormat::defaultFormat();
}

QStringList RollFormatFields::sizeNames() const
{
    QStringList names;
    for (const LabelStockSize& size : LabelStockSize::commonSizes())
        names << size.name;
    names << QStringLiteral("Custom size\u2026");
    return names;
}

int RollFormatFields::sizeIndex() const
{
    const QStringList names = sizeNames();
    // The custom flag wins over a match: the last entry stays shown although the format's size may
    // still equal a stock size.
    if (m_customSize)
        return int(names.size()) - 1;
    const RollFormat f = format();
    const std::optional<LabelStockSize> match
        = LabelStockSize::match(f.labelWidthMm, f.labelHeightMm);
    return match ? int(names.indexOf(match->name)) : int(names.size()) - 1;
}

int RollFormatFields::columns() const
{
    return format().columns;
}

QString RollFormatFields::summary() const
{
    const RollFormat f = format();
    if (f.columns <= 1)
        return QStringLiteral("One label per row (%1 mm wide).").arg(_num(f.labelWidthMm));
    // Rounded to a tenth of a millimetre for display: three labels of 33.33 mm with 2.5 mm gaps
    // make 104.99, shown as 105.
    const double roll = std::round(f.rollWidthMm() * 10) / 10;
    return QStringLiteral("Each print row is %1 mm wide with %2 labels side by side.")
        .arg(_num(roll))
        .arg(f.columns);
}

void RollFormatFields::chooseSize(int index)
{
    const QList<LabelStockSize> sizes = LabelStockSize::commonSizes();
    // An index equal to the number of stock sizes is allowed, because sizeNames puts the custom
    // entry right after them.
    if (index < 0 || index > sizes.size())
        return;
    // Choosing the custom entry only raises the flag; the roll format keeps its size until a field
    // is edited.
    if (index == sizes.size()) {
        if (!std::exchange(m_customSize, true))
            emit customSizeChanged();
        return;
    }
    if (std::exchange(m_customSize, false))
        emit customSizeChanged();
    RollFormat::Changes changes;
    changes.labelWidthMm = sizes.at(index).widthMm;
    changes.labelHeightMm = sizes.at(index).heightMm;
    _update(changes);
}

void RollFormatFields::chooseColumns(int columns)
{
    RollFormat::Changes changes;
    changes.columns = columns;
    _update(changes);
}

void RollFormatFields::edit(Field field, const QString& text)
{
    // The text is kept before it is parsed, so that _sync compares the stored value with what was
    // just typed: "2.50" reads as 2.5 and is left alone.
    m_texts[field] = text;
    const std::optional<double> value = numberOf(text);
    if (!value)
        return;
    RollFormat::Changes changes;
    switch (field) {
    case Width:
        changes.labelWidthMm = value;
        break;
    case Height:
        changes.labelHeightMm = value;
        break;
    case Gap:
        changes.gapMm = value;
        break;
    case RowGap:
        changes.rowGapMm = value;
        break;
    case Shift:
        // A shift out of range stays as typed text but is not sent on: 20 passes, 20.5 stops here.
        if (*value < -20 || *value > 20)
            return;
        changes.shiftXMm = value;
        break;
    }
    _update(changes);
}

void RollFormatFields::_update(const RollFormat::Changes& changes)
{
    // The changes are laid over the controller's present format, so fields without a change keep
    // their stored values.
    if (m_controller)
        m_controller->setRollFormat(m_controller->rollFormat().copyWith(changes));
}

void RollFormatFields::_sync()
{
    const RollFormat f = format();
    bool textChanged = false;
    // The loop turns 0 to 4 into Field values, so the enum's order and size must agree with
    // m_texts, this bound and fieldValue.
    for (int i = 0; i < 5; ++i) {
        const double value = fieldValue(f, Field(i));
        if (numberOf(m_texts[i]).value_or(-1) != value) {
            m_texts[i] = _num(value);
            textChanged = true;
        }
    }
    const bool custom = !LabelStockSize::match(f.labelWidthMm, f.labelHeightMm);
    // The flag is updated before the first signal, so a listener reading sizeIndex already gets
    // the new state.
    const bool customChanged = std::exchange(m_customSize, custom) != custom;
    if (textChanged)
        emit textsChanged();
    emit formatChanged();
    // sizeIndex shares this signal and can move from one stock size to another while the flag
    // stays false, so after the first sync it is sent every time.
    if (customChanged || m_synced)
        emit customSizeChanged();
}

QString RollFormatFields::_num(double value)
{
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

} // namespace labelprint
