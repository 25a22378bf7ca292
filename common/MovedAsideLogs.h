// MovedAsideLogs: the logs a program moved aside beside its log, kept to a bound.
#pragma once

#include "platform/files/FolderHandle.h"

#include <QString>
#include <QStringList>

namespace zym {

// A log moved aside is named by the log's name less its last four characters (".txt"), the time it
// was moved as "ddmmyy hhnnss", maybe "_" and a number where that name was taken, and ".txt"
// ("Log2131226 103005.txt", "StartUp131226 103005_2.txt"). Of those beside logName in folder (plain
// files only), the newest `most` by the time in their names stay, and those named in keep in any
// case; the rest go.
void keepNewestMovedAsideLogs(const files::FolderHandle &folder, const QString &logName, qsizetype most,
                              const QStringList &keep);

// Whether name is a plain file of folder (a link, a folder or nothing is not).
bool isPlainFileIn(const files::FolderHandle &folder, const QString &name);

} // namespace zym
