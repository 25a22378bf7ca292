// KeyHelpers: key parsing and the tree and list searches.
#include "common/KeyHelpers.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <optional>

namespace {

void reportKey(const QString &key, const QString &description)
{
    ShowErr(QStringLiteral("Getx_KeyID(): Key-") + key + description);
}

} // namespace

qint32 Getx_KeyID(const QString &key, const QString &prefix)
{
    // Keys are read by the rule they are built by: the prefix stands at the start. A key holding
    // the prefix further on ("NewCompany", "By Company/Contact" read with "Com") is not of that
    // kind; callers try one prefix after another and take 0 for "not this kind".
    if (prefix.isEmpty() || !key.startsWith(prefix, Qt::CaseSensitive))
        return 0;
    const qsizetype length = prefix.size();
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        const std::optional<qint32> id = zym::toLong(zym::leadingNumber(key.mid(length)));
        if (!id) {
            reportKey(key, QStringLiteral("Overflow"));
            return 0;
        }
        return *id;
    }
    if (colon < length) {
        reportKey(key, QStringLiteral("Invalid procedure call or argument"));
        return 0;
    }
    const std::optional<double> number = zym::strictNumber(key.mid(length, colon - length));
    if (!number) {
        reportKey(key, QStringLiteral("Type mismatch"));
        return 0;
    }
    const std::optional<qint32> id = zym::toLong(*number);
    if (!id) {
        reportKey(key, QStringLiteral("Overflow"));
        return 0;
    }
    return *id;
}

qint32 Getx_JobID(const QString &key)
{
    for (const char *prefix : {"Job0", "Job1", "Job2"}) {
        const qint32 id = Getx_KeyID(key, QLatin1String(prefix));
        if (id != 0)
            return id;
    }
    return 0;
}

int Getx_NodeIndex(const zym::NodeTree &tree, const QString &text)
{
    for (int i = 1; i <= tree.nodeCount(); ++i) {
        if (tree.nodeText(i) == text)
            return i;
    }
    return 0;
}

int Getx_NodeIndex_Child(const zym::NodeTree &tree, const QString &text, const QString &parentKey)
{
    for (int i = 1; i <= tree.nodeCount(); ++i) {
        if (tree.nodeKey(i) != parentKey)
            continue;
        for (const int child : tree.childIndexes(i)) {
            if (tree.nodeText(child) == text)
                return child;
        }
        // Keys are unique in a tree: no other node can be the parent.
        return 0;
    }
    return 0;
}

bool Getx_MultiSelectedYN(const zym::ItemList &list)
{
    int selected = 0;
    for (int i = 1; i <= list.itemCount(); ++i) {
        if (list.itemSelected(i))
            ++selected;
    }
    return selected > 1;
}
