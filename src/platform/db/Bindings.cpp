/*
 * Looks up bound parameter values by name and strips NUL characters from bound text.
 */
#include "Bindings.h"

namespace vorn {

const QVariant *boundValueOf(const Bindings &bindings, const QString &name)
{
    for (const auto &b : bindings) {
        if (b.first.compare(name, Qt::CaseInsensitive) == 0)
            return &b.second;
    }
    return nullptr;
}

QVariant boundForm(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return value;
    const QString &text = *static_cast<const QString *>(value.constData());
    // Only a string holding NUL is copied, e.g. "a", NUL, "b" becomes "ab".
    if (!text.contains(QChar(0)))
        return value;
    return QString(text).remove(QChar(0));
}

} // namespace vorn
