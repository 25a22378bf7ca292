// HtmlText: the readable text of an HTML body, for messages that carry no plain-text part.
#pragma once

#include <QString>

namespace zym::mail {

class HtmlText {
public:
    // Tags dropped (script, style and head with their content), block elements and <br> as
    // line breaks, list items as "- " lines, character references decoded, runs of blanks
    // made one, and at most one empty line in a row. <pre> keeps its own spacing.
    static QString toPlainText(const QString &html);
};

} // namespace zym::mail
