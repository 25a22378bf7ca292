// SafePath: folder names made from database values, and the test that a built path stays inside its base folder.
#pragma once

#include <QString>

namespace zym {

// The text with every control character (C0, DEL, C1 and the bidirectional controls) made "_". Every name built from outside
// text (a subject, a company or sender's name, a file name or entry id from a message) passes
// through it, so that the file layer never refuses such a name for the characters it holds.
QString withoutControlCharacters(const QString &text);
// Whether the character is a control character of that rule: C0 (below 0x20), DEL, C1 (0x80 to
// 0x9F), or a bidirectional embedding, override or isolate (U+202A to U+202E, U+2066 to U+2069).
bool isControlCharacter(QChar c);

// One folder name from a value out of the database (a company or folder name, a job number, a
// staff-group code, a folder-name setting): blanks around it go, "/" and "\" become "_" so that it
// can never name a folder further down or up, control characters become "_"
// (withoutControlCharacters), and a name of dots
// only ("." or "..") becomes underscores. An empty text stays empty.
QString safePathComponent(const QString &text);

// Whether path, with "." and ".." worked out, is the folder base or lies below it, both by their
// text and by what they lead to: a link below base (or base's own) is followed, and a path that
// leads out of base, or through a link that leads nowhere, is not inside. Both must be full paths
// (starting with "/"); anything else is not inside.
bool pathInsideFolder(const QString &path, const QString &base);

// The same by the paths' text alone, links not followed: for a check that judges where a file
// really lies by itself.
bool pathTextInsideFolder(const QString &path, const QString &base);

// A link on the way from base down to path that leads out of base (or nowhere), with where it
// points (made a full path): why a path inside base by its text is not inside it where it leads.
// Empty texts when path is not inside base by its text, or no link on the way leads out.
struct LinkOnPath {
    QString link;
    QString target;
};
LinkOnPath linkLeadingOut(const QString &path, const QString &base);

// A full path: one that starts with "/". A relative one would land wherever the program happens
// to run, and a drive-letter path from another system names no folder here.
bool isFullPath(const QString &path);

} // namespace zym
