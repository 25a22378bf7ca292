// KeyHelpers: reading ids back from tree-node and list-item keys, and searching trees and lists.
#pragma once

#include "common/ItemList.h"
#include "common/NodeTree.h"

#include <QString>

// A key is a prefix and an id, optionally followed by ":" and a second id ("Com15", "Stg4:27").
// The id after prefix: 0 when the key does not begin with the prefix (case matters). Without ":" the id
// is read leniently ("Com15x" gives 15); with ":" the text between the prefix and the ":" must be
// a number, else the key is reported through ShowErr and the result is 0.
qint32 Getx_KeyID(const QString &key, const QString &prefix);

// The job id of a job node's key ("Job0", "Job1" or "Job2" and the id); 0 for any other key.
qint32 Getx_JobID(const QString &key);

// The index of the first node whose caption is exactly text; 0 when none.
int Getx_NodeIndex(const zym::NodeTree &tree, const QString &text);

// The index of the first child, under the node whose key is exactly parentKey, whose caption is
// exactly text; 0 when none.
int Getx_NodeIndex_Child(const zym::NodeTree &tree, const QString &text, const QString &parentKey);

// True when more than one item of the list is selected.
bool Getx_MultiSelectedYN(const zym::ItemList &list);
