// Ferrycopy: copies the two files named in "Ferrycopy.Ini" into the user's data and settings folders.
#pragma once

#include <QProcessEnvironment>
#include <QSet>
#include <QString>

namespace zym::ferrycopy {

// "Ferrycopy.Ini", section [Params]:
//   DebugModeYN            "YES" exactly: a message after the copies, and the paths of a failed one
//   File1SourceFileName    the first file's name, here and at its destination
//   File1SourcePath        the folder that holds it
//   File1DestPath          its destination folder; "%localappdata%" stands for the user's data
//                          folder ($XDG_DATA_HOME, else ~/.local/share)
//   File2SourceFileName, File2SourcePath, File2DestPath
//                          the same for the second file; "%appdata%" stands for the user's
//                          settings folder ($XDG_CONFIG_HOME, else ~/.config)
// Placeholders are matched with their case and only in the key named. A destination folder below
// the user's own folder (given through its placeholder) is made when missing, as a fresh account
// has none yet; any other missing destination folder fails the copy.
class Ferrycopy {
public:
    static constexpr const char *kFileName = "Ferrycopy.Ini";

    explicit Ferrycopy(QString iniPath, QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    // "Ferrycopy.Ini" in the program's folder.
    static QString defaultIniPath();

    // Asks "Ferrycopy Files"; on Yes copies both files. True only when both were copied: a missing
    // settings file (said so, before anything is asked), a No and a failed copy give false.
    bool Main();
    // Copies file 1, then file 2 whatever became of file 1; true when both were copied.
    bool Copy_Files();
    // Copies one file, replacing the destination; a failure is shown.
    bool File_Copy(const QString &source, const QString &destination);

    QString Get_ParamINI(const QString &section, const QString &key) const;
    bool debugMode() const;

    // The folders the placeholders stand for; empty when neither the XDG variable nor HOME is set.
    QString localAppDataFolder() const;
    QString appDataFolder() const;
    // FileNDestPath with its placeholder expanded, as the copy uses it (before the closing "/").
    QString destinationFolder(int n) const;

private:
    bool copyOne(int n);

    QString m_iniPath;
    QProcessEnvironment m_environment;
    bool m_debug = false;
    // The settings file, once its refusal (IniFile::check) has been shown.
    mutable QSet<QString> m_refusalsShown;
};

// A box with the text, after a beep. The question before the copies is common's ShowConfirm.
void ShowMsg(const QString &text);

} // namespace zym::ferrycopy
