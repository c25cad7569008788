#pragma once

#include <QList>
#include <functional>

class Dataset;

// Writes the cached changes of several lists as one transaction and forgets them once the
// database has them.
//
// New suppliers, manufacturer groups and sub-ranges are numbered "the highest so far plus one".
// Two seats doing that at the same moment pick the same number, and the database refuses the
// second insert with a duplicate key once the first has committed. The write is then rolled back
// whole, `renumber` gives the refused rows a number read afresh and the write runs again in a new
// transaction (an old snapshot would never see the other seat's row). `renumber` returns false
// when the refusal had another cause, and the failure is passed on with the cache untouched.
void writeWithFreshKeys(const QList<Dataset *> &lists, const std::function<bool()> &renumber);

// Puts `value` into `field` of the current row of a list whose handlers are silenced by the
// caller; a cached new row stays new.
void setCachedValue(Dataset &list, const QString &field, const QVariant &value);
