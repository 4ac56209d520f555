#pragma once

#include "common/StoreRefusal.h"
#include "platform/db/NumberText.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace vorn {

class Connection;
class Query;

// The stock movements of samples in CK_YP_CR and the stock quantity they give each sample
// (CP_YDang.KCQty). A movement's quantity has no sign; CRFlag gives it (1 in, -1 out). KCQty is
// always derived anew on the server as the signed sum of every movement of the sample, dated
// or not, in the same transaction as the change that affects it. No widgets: the stock window
// asks and tells.
class StockStore
{
public:
    explicit StockStore(Connection *connection);

    // The sign of a direction: 1 for "入库", -1 for any other.
    static int signOf(const QString &direction);

    // A quantity as typed, read as CRQty stores it (full-width digits too, four decimals): blank
    // is 0; a number that is not negative and has no more whole digits than the column holds
    // is taken; anything else is refused with the user's message, naming the cell by
    // `caption` when the number is too large.
    static ColumnValue readQuantity(const QString &text, const QString &caption);

    // Opens `movements` on one sample's movements of one direction dated from `from` to `to`,
    // both days included, with the sample's name, spec and unit. Undated rows never match.
    void selectMovements(Query &movements, const QString &sampleId, const QString &direction,
                         const QDate &from, const QDate &to);

    enum class AddResult { Added, NoNumber, Failed };
    struct Added
    {
        AddResult result = AddResult::Failed;
        QString movementId;   // the new "RK" number
        StoreFailure failure; // NoNumber and Failed: why, for the window to tell
    };
    // A new movement row of the sample in one transaction: a key of the RK series, the
    // direction and its sign, the operator as Filler; `copyBack` fills the date and quantity
    // columns it has (NULL for a fresh row) and answers why it could not, which abandons the
    // row. KCQty is recomputed with it.
    Added add(const QString &sampleId, const QString &direction, const QString &operatorName,
              const std::function<StoreFailure(Query &row)> &copyBack);

    // The movement's date (a null date writes NULL), with Editer and the server's Edittime.
    // False when the movement no longer exists (another workstation deleted it): nothing is
    // written. When the server's clock cannot be read nothing is written either, and a
    // StoreError carries the clock's failure.
    [[nodiscard]] bool setDate(const QString &movementId, const QDate &date,
                               const QString &operatorName);
    // The movement's quantity, with Editer and Edittime; KCQty of the sample recomputed. A
    // change that would give the sample a stock total KCQty cannot hold is refused with
    // DbError (the user's message) and nothing is written; so is a delete. False when the
    // movement no longer exists: nothing is written.
    [[nodiscard]] bool setQuantity(const QString &movementId, const QString &sampleId,
                                   double quantity, const QString &operatorName);
    // Deletes a movement; KCQty of the sample recomputed.
    void remove(const QString &movementId, const QString &sampleId);
    // Deletes those of `movementIds` (the movements one window booked) that still have no
    // date; KCQty recomputed. Any other undated movement of the sample is left alone: it may
    // be a booking another workstation is still typing. Answers how many went.
    int removeUndated(const QStringList &movementIds, const QString &sampleId);

    // The quantity a movement holds now: NULL when it has none or no longer exists.
    QVariant quantityOf(const QString &movementId);

private:
    // Takes the sample's row lock first, so that concurrent bookings of one sample run one
    // after the other and each recomputation sees the movements committed before it.
    void lockSample(const QString &sampleId);
    void recompute(const QString &sampleId);

    Connection *m_connection;
};

} // namespace vorn
