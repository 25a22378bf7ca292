// ListForm: what the list loaders read and write on the filing screen, so that they run without its widgets.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {

class FilerList;

// The filing screen implements this; tests pass a plain object.
class ListForm {
public:
    virtual ~ListForm() = default;

    virtual FilerList &listView1() = 0;                     // ListView1
    virtual QString ageDaysText() const = 0;                 // txtAgeDays_Filed, as typed
    virtual void setAgeDaysText(const QString &text) = 0;
    virtual QString searchText() const = 0;                  // txtSearchText
    virtual void setRecordCount(qint64 count) = 0;           // lblRecordCount
};

} // namespace zym
