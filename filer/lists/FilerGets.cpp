// FilerGets: node and item keys, node captions and name parts.
#include "filer/lists/FilerGets.h"

#include "filer/lists/KeyedTree.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/FilerSettings.h"

#include "common/Messages.h"
#include "common/StringHelpers.h"

QString Getx_NodeKey(qint64 id, const QString &prefix) { return prefix + QString::number(id); }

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
