#pragma once

#include "common/StoreRefusal.h"

#include <QString>

namespace vorn {

class Connection;
class Query;

// The product categories of CP_Type: the tree, adding under a parent, renaming, and deleting
// a category that nothing depends on. No widgets: the window asks and tells the user.
class CategoryStore
{
public:
    explicit CategoryStore(Connection *connection);

    // Opens `tree` on every category, top levels first, each level in its own order.
    void openTree(Query &tree);

    // The name of a category, empty for none (the parent of a top-level category).
    QString nameOf(const QString &id);

    enum class SaveResult { Saved, NoNumber, Missing, Failed };
    struct Saved
    {
        SaveResult result = SaveResult::Failed;
        StoreFailure failure; // NoNumber and Failed: why, for the window to tell
    };
    // A new category under `parentId` (one level below it), with a key of the CP series.
    Saved add(const QString &parentId, int parentLevel, const QString &name, const QString &number);
    // A new top-level category (level 0, parent -1): how a first category comes into an
    // empty tree.
    Saved addTopLevel(const QString &name, const QString &number);
    // A new name and number for a category; Missing when it was deleted meanwhile.
    Saved update(const QString &id, const QString &name, const QString &number);

    // The most characters a category's name and code take, as the schema declares them.
    static int nameMaxLength();
    static int codeMaxLength();

    enum class DeleteCheck { Allowed, TopLevel, HasChildren, HasProducts };
    DeleteCheck checkDelete(const QString &id, int level);
    // Removes the category and its direct children.
    void remove(const QString &id);

private:
    bool exists(const QString &sql, const QString &id);

    Saved insert(const QString &parentId, int level, const QString &name, const QString &number);
    void checkLengths(const QString &name, const QString &number) const;

    Connection *m_connection;
};

} // namespace vorn
