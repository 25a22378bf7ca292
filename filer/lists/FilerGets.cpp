// FilerGets: node and item keys.
#include "filer/lists/FilerGets.h"

QString Getx_NodeKey(qint64 id, const QString &prefix) { return prefix + QString::number(id); }
