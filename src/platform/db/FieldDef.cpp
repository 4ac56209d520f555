/*
 * Finds a column by name and converts between Qt's meta types and the dataset's column kinds in
 * both directions. The round trip narrows types: every integer width becomes Integer and comes
 * back as qlonglong, Float comes back as double, and any unlisted type becomes String.
 */
#include "FieldDef.h"

#include <QDate>
#include <QDateTime>

namespace vorn {

// Only the looked-up name is trimmed, not the stored names. " price " finds "Price"; the first
// case-insensitive match wins, and -1 means none.
int indexOfField(const FieldList &fields, QStringView name)
{
    const QStringView n = name.trimmed();
    for (int i = 0; i < fields.size(); ++i) {
        if (QStringView(fields[i].name).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

FieldType fieldTypeFromMetaType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Number;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Bytes;
    // Any other type, such as QString or QTime, is treated as text.
    default:
        return FieldType::String;
    }
}

QMetaType metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return QMetaType::fromType<QString>();
    case FieldType::Integer:
        return QMetaType::fromType<qlonglong>();
    case FieldType::Number:
        return QMetaType::fromType<double>();
    case FieldType::Boolean:
        return QMetaType::fromType<bool>();
    case FieldType::Date:
        return QMetaType::fromType<QDate>();
    case FieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case FieldType::Bytes:
        return QMetaType::fromType<QByteArray>();
    }
    // Reached only by a FieldType value outside its enumerators.
    return QMetaType::fromType<QString>();
}

} // namespace vorn
