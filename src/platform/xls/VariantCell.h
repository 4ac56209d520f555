#pragma once

#include <QVariant>

namespace vorn {

// A value of any kind into a cell of either workbook writer: text as text, numbers as
// numbers, dates, times and booleans as such; a null value leaves the cell empty.
template <class Writer> void writeVariantCell(Writer &writer, int column, const QVariant &value)
{
    if (value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::QString:
        writer.setText(column, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        writer.setNumber(column, value.toDouble());
        return;
    case QMetaType::Bool:
        writer.setBool(column, value.toBool());
        return;
    case QMetaType::QDate:
        writer.setDate(column, *static_cast<const QDate *>(value.constData()));
        return;
    case QMetaType::QDateTime:
        writer.setDateTime(column, *static_cast<const QDateTime *>(value.constData()));
        return;
    case QMetaType::QTime:
        writer.setTime(column, *static_cast<const QTime *>(value.constData()));
        return;
    case QMetaType::QByteArray:
        writer.setText(column,
                       QString::fromUtf8(*static_cast<const QByteArray *>(value.constData())));
        return;
    default:
        writer.setText(column, value.toString());
        return;
    }
}

} // namespace vorn
