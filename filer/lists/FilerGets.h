// FilerGets: building the keys of the filing screen's tree nodes and list items.
#pragma once

#include <QString>
#include <QtGlobal>

// The key of a node or list item: the prefix followed by the id in decimal, nothing between
// ("Ema" and 12 give "Ema12"; 0 gives "Ema0"). Getx_KeyID reads the id back.
QString Getx_NodeKey(qint64 id, const QString &prefix);
