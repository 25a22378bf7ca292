// FilerGets: the keys of the filing screen's tree nodes and list items, the captions of tree nodes and the parts of names.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {
class KeyedTree;
}

// The key of a node or list item: the prefix followed by the id in decimal, nothing between
// ("Ema" and 12 give "Ema12"; 0 gives "Ema0"). Getx_KeyID reads the id back.
QString Getx_NodeKey(qint64 id, const QString &prefix);

// Prefix, ID, ":", ID2 ("Stg", 3 and 45 give "Stg3:45"); Getx_KeyID reads ID back.
QString Getx_NodeKey2(qint64 id, const QString &prefix, qint64 id2);

// The caption of an allocated e-mail's node in three columns: the date's first 14 characters
// without blanks around them, padded to 15; the contact's first 15, padded to 16; the subject's
// first 20 (at most 51 characters).
QString Getx_EmailNodeText(const QString &dateText, const QString &contactText, const QString &subjectText);

// The root under which a company of that group stands: "By Client/Job" for the group named
// "Client", "By Prospect/Contact" for "Prospect", "By Supplier" for "Supplier", looked up at each
// call; empty for any other group, and for 0 (no group) even where one of those groups is missing.
QString Getx_RootKey_Group(qint64 groupId);

// The number of children of the node with that key; a key the tree lacks is reported with the
// tree's error text and gives 0.
int Getx_NodeChildren(const zym::KeyedTree &tree, const QString &key);

// Splits a full name at its first blank: FirstName the text before it, LastName the rest; without
// a blank, LastName is the whole name and FirstName empty.
void Getx_SplitName(const QString &fullName, QString &lastName, QString &firstName);

// A, " - ", B.
QString Getx_NoDashName(const QString &a, const QString &b);
