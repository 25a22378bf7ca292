// colItem: the ordered entries of one ASPFTP directory listing, found by position or name.
#include "installer/ftp/colItem.h"

namespace zym {

// Keeps the entries in the order they were added and searches them one by one. Callers count
// positions from 1, the vector from 0, so both position methods check the range before subtracting
// one.
clsItem *colItem::Add(const QString &name, qint32 attributes)
{
    for (const auto &item : m_items) {
        if (item->sName() == name)
            return nullptr;
    }
    m_items.push_back(std::make_unique<clsItem>(name, attributes));
    return m_items.back().get();
}

void colItem::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

qint32 colItem::Count() const
{
    return static_cast<qint32>(m_items.size());
}

qint16 colItem::Remove(qint32 position)
{
    if (position < 1 || position > Count())
        return -1;
    // Later entries move up: after removing position 2 of 3, the old third is second.
    m_items.erase(m_items.begin() + (position - 1));
    return 0;
}

const clsItem *colItem::Item(qint32 position) const
{
    if (position < 1 || position > Count())
        return nullptr;
    return m_items[static_cast<size_t>(position - 1)].get();
}

const clsItem *colItem::Item(const QString &name) const
{
    const clsItem *caseBlind = nullptr;
    for (const auto &item : m_items) {
        if (item->sName() == name)
            return item.get();
        // Only remembered, because an exact match further on still wins.
        if (caseBlind == nullptr && item->sName().compare(name, Qt::CaseInsensitive) == 0)
            caseBlind = item.get();
    }
    return caseBlind;
}

} // namespace zym
