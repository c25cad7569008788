#include "FreshKeyWrite.h"

#include "Dataset.h"
#include "Db.h"

namespace
{

// Enough for a crowd of seats creating rows together; a cause that is not a taken number ends
// the loop at once.
constexpr int kTries = 50;

} // namespace

void writeWithFreshKeys(const QList<Dataset *> &lists, const std::function<bool()> &renumber)
{
    for (int attempt = 1;; ++attempt) {
        try {
            Db::writeStep([&lists] {
                for (Dataset *ds : lists) {
                    if (ds->hasCachedChanges() && ds->applyUpdates(0) > 0)
                        throw DbError(ds->lastApplyErrors().join(QLatin1Char('\n')));
                }
            });
        } catch (const AppError &) {
            if (attempt < kTries && renumber && renumber())
                continue;
            throw;
        }
        for (Dataset *ds : lists)
            ds->commitUpdates();
        return;
    }
}

void setCachedValue(Dataset &list, const QString &field, const QVariant &value)
{
    list.edit();
    list.setValue(field, value);
    list.post();
}
