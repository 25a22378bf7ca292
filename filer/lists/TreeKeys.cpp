// TreeKeys: the roots of the destination tree and its branch keys.
#include "filer/lists/TreeKeys.h"

namespace zym {

QString rootKeyOfMode(qint32 mode)
{
    for (const TreeRoot &root : kTreeRoots) {
        if (root.mode == mode)
            return root.caption;
    }
    return QString();
}

qint32 modeOfRootKey(const QString &key)
{
    for (const TreeRoot &root : kTreeRoots) {
        // The whole key must match: "By Job" is also the start of "By Job/Discipline", so a prefix
        // test would return the wrong grouping.
        if (key == root.caption)
            return root.mode;
    }
    return kTreeModeNone;
}

QString branchKey(const QString &body, qint32 mode) { return body + QLatin1Char('@') + QString::number(mode); }

qint32 modeOfKey(const QString &key)
{
    // Roots are looked up first because their captions carry no "@" and would otherwise end as no
    // grouping.
    const qint32 rootMode = modeOfRootKey(key);
    if (rootMode != kTreeModeNone)
        return rootMode;
    const qsizetype at = key.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return kTreeModeNone;
    bool ok = false;
    const qint32 mode = key.mid(at + 1).toInt(&ok);
    // The number must also belong to a root: "Com12@3" gives 3, but "Com12@4" gives 0, as does a
    // key with no number after the "@".
    return ok && !rootKeyOfMode(mode).isEmpty() ? mode : kTreeModeNone;
}

QString blankCaption(const QString &text) { return QLatin1Char(' ') + text; }

} // namespace zym
