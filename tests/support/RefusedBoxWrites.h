#pragma once

#include <QString>

class BoxStore;

// From now on the file holding the box refuses its writes to the box (only
// those of `key`, when one is given), as a full or failing disk would. Made
// through a connection of its own: the store's open one sees it at its next
// statement.
bool refuseBoxWrites(const BoxStore& store, const QString& box, const QString& key = {});
