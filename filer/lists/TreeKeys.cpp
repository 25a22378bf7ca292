// TreeKeys: building tree-node keys and captions, and the roots of the destination tree.
#include "filer/lists/TreeKeys.h"

#include "filer/core/FilerSettings.h"

#include "common/Messages.h"
#include "common/StringHelpers.h"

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
        if (key == root.caption)
            return root.mode;
    }
    return kTreeModeNone;
}

QString branchKey(const QString &body, qint32 mode) { return body + QLatin1Char('@') + QString::number(mode); }

qint32 modeOfKey(const QString &key)
{
    const qint32 rootMode = modeOfRootKey(key);
    if (rootMode != kTreeModeNone)
        return rootMode;
    const qsizetype at = key.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return kTreeModeNone;
    bool ok = false;
    const qint32 mode = key.mid(at + 1).toInt(&ok);
    return ok && !rootKeyOfMode(mode).isEmpty() ? mode : kTreeModeNone;
}

QString keyBody(QLatin1String prefix, qint64 id) { return prefix + QString::number(id); }

QString blankCaption(const QString &text) { return QLatin1Char(' ') + text; }

} // namespace zym

QString Getx_NodeKey2(qint64 id, const QString &prefix, qint64 id2)
{
    return prefix + QString::number(id) + QLatin1Char(':') + QString::number(id2);
}

QString Getx_EmailNodeText(const QString &dateText, const QString &contactText, const QString &subjectText)
{
    // strPadRight cuts, drops the blanks around what is left and pads; one more blank separates
    // the columns even when a column is full.
    QString date = dateText;
    QString contact = contactText;
    return strPadRight(date, 14) + QLatin1Char(' ') + strPadRight(contact, 15) + QLatin1Char(' ') + subjectText.left(20);
}

QString Getx_RootKey_Group(qint64 groupId)
{
    if (groupId == 0)
        return QString();
    if (groupId == Getf_GroupID_Client())
        return zym::rootKeyOfMode(zym::kTreeModeClientJob);
    if (groupId == Getf_GroupID_Prospect())
        return zym::rootKeyOfMode(zym::kTreeModeProspect);
    if (groupId == Getf_GroupID_Supplier())
        return zym::rootKeyOfMode(zym::kTreeModeSupplier);
    return QString();
}

int Getx_NodeChildren(const zym::KeyedTree &tree, const QString &key)
{
    const int index = tree.indexOfKey(key);
    if (index == 0) {
        ShowErr(zym::treeErrorText(zym::TreeAddError::ParentNotFound));
        return 0;
    }
    return static_cast<int>(tree.childIndexes(index).size());
}

void Getx_SplitName(const QString &fullName, QString &lastName, QString &firstName)
{
    lastName = fullName;
    const qsizetype blank = fullName.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        firstName.clear();
        return;
    }
    firstName = fullName.left(blank);
    lastName = fullName.mid(blank + 1);
}

QString Getx_NoDashName(const QString &a, const QString &b) { return a + QStringLiteral(" - ") + b; }
