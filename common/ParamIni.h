// ParamIni: reading and writing the settings in "ZymAgent.Ini" and other files of its kind.
#pragma once

#include "platform/base/Result.h"
#include "platform/ini/IniFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace zym {


// The value of a key in the file at path, blanks around it removed, at most 254 characters; an
// empty text for a missing file, section or key. A file that exists but cannot be read, or a path
// that cannot name a file, is reported through ShowErr when report is set, and reads as empty. A
// file beyond the bounds of a settings file (IniFile::check) reads as empty too; its refusal is
// reported once, not at every read, for as long as the file stays as it is.
QString readParamIni(const QString &path, const QString &section, const QString &key, bool report = true);

// The value of a key as IniFile reads it, or nullopt while IniFile refuses the file (IniFile::check).
// The refusal goes to show the first time it is met; shown keeps the files whose refusal has gone
// out, and loses a file once it is read again. Every program's reading of its settings files goes
// through here, so a refused file is named once and not at every setting.
std::optional<QString> readSettingOrShowRefusal(const IniFile &ini, const QString &section, const QString &key,
                                                QSet<QString> &shown, const std::function<void(const QString &)> &show);

// Writes one value (Null as an empty text) into the file at path, creating the file, the section
// and the key as needed. A value longer than 254 characters (it would read back cut), a value
// holding a line break, a path that cannot name a file or a folder that does not exist is
// reported through ShowErr and nothing is written. True when the value was written.
bool writeParamIni(const QString &path, const QString &section, const QString &key, const QVariant &value);
// Writes the values into the file at path as writeParamIni writes one, in one rewrite of the file:
// all of them or none. The error says why none was written.
Status writeParamIniValues(const QString &path, const QList<IniValue> &values);

} // namespace zym

// The value of a key from folder + file; an empty folder is the program folder, an empty file
// "ZymAgent.Ini". A folder given by the caller ends in "/".
QString Get_ParamINI(const QString &folder, const QString &file, const QString &section, const QString &key);

// Writes a key into file (a full path); an empty file is the program folder's "ZymAgent.Ini".
bool Set_ParamINI(const QString &file, const QString &section, const QString &key, const QVariant &value);

// "ZymAgent.Ini".
QString Get_ParamINIFileName();
