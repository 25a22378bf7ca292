// colItem: the ordered entries of one ASPFTP directory listing, found by position or name.
#pragma once

#include "installer/ftp/clsItem.h"

#include <memory>
#include <vector>

namespace zym {

class colItem {
public:
    // Appends an entry and returns it; nullptr when an entry of exactly that name is listed
    // already. Names that differ only in letter case are different files on most servers,
    // so both are kept.
    clsItem *Add(const QString &name, qint32 attributes);
    void Clear();
    qint32 Count() const;
    // Removes the entry at the position (from 1): 0, or -1 when there is no such position.
    qint16 Remove(qint32 position);
    // The entry at the position (from 1), or nullptr.
    const clsItem *Item(qint32 position) const;
    // The entry of that name: the one spelt the same way, else the first that differs only
    // in letter case; nullptr when there is none.
    const clsItem *Item(const QString &name) const;

private:
    std::vector<std::unique_ptr<clsItem>> m_items;  // entries stay put while the list grows
};

} // namespace zym
