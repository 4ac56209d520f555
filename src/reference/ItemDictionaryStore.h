#pragma once

#include <QString>
#include <QVariant>

namespace vorn {

class Connection;
class Query;

// The items of one kind in KH_ZDY, the item dictionary: listing them, saving a name (new or
// renamed) and the other columns, and deleting. No widgets: the dialog asks and tells.
class ItemDictionaryStore
{
public:
    explicit ItemDictionaryStore(Connection *connection);

    // What a name save is about: the kind and its title, the main kind, the note a new item
    // starts with.
    struct Kind
    {
        QString type;
        QString title;
        QString mainType;
        QString defaultNote;
    };

    // Opens `items` on the items of the kind (and main kind, when given).
    void openItems(Query &items, const Kind &kind);

    enum class NameResult { Saved, NoNumber, Duplicate, Failed };
    struct NameSave
    {
        NameResult result = NameResult::Failed;
        QString number; // the item's ZDYNo when saved
    };
    // Saves `name` as the name of the item numbered `oldNo` (a new item when empty) in one
    // transaction: the kind's header row comes with its first item, a new item gets an SY
    // number, a name the kind has already is refused, and a renamed item keeps its order
    // number, flag, help kind and note.
    NameSave saveName(const Kind &kind, const QString &oldNo, const QString &name);

    enum class Column { OrderNo, Note, Flag, HelpType };
    // Writes one column of an item.
    void saveColumn(Column column, const QString &number, const QVariant &value);

    void remove(const QString &number, const QString &type);

private:
    Connection *m_connection;
};

} // namespace vorn
