// ScreenRules: what the filing screen shows, enables and captions for its state, decided without its widgets.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace zym {

// The inputs of the screen's rights, read when they are applied.
struct ScreenRightsInput {
    qint32 selectedStatus = 0;  // s: the status of the status selector's selected entry; 0 when none
    qint32 shownStatus = 0;     // G: gnSelFiledStatusID
    bool folderEditMode = false; // E: gfFolderEditModeYN
    bool filtersOn = true;      // F: the screen's fFiltersOnYN
    qint32 listMode = 1;        // L: gnListMode
};

// One decision: a control (by its name) made visible or enabled, or not.
struct ControlRight {
    enum Property { Visible, Enabled };
    QString control;
    Property property = Visible;
    bool value = false;

    bool operator==(const ControlRight &) const = default;
};

// The rights in the order they are applied; controls not named keep their state. ListView1's
// comes last (SetFormRights_Source).
QList<ControlRight> screenRights(const ScreenRightsInput &input);

// Captions that follow the state.
QString filerScreenCaption(const QString &filerVersionText, const QString &filingVersionText);
QString helpLinesCaption();                           // lblHelp1
QString inboxAndSentItemsCaption(qint32 inOutId);     // lblInboxAndSentItems
QString filtersOnOffCaption(bool filtersOn);          // lblFiltersOnYN
QString forActionCaption(qint32 shownStatus);         // lblForAction
QString editModeCaption(bool folderEditMode);         // cmdFolderEditMode and lblFolderEditMode

// The entries of the two source selectors, in their fixed order; the key is "Key" and the number.
struct SelectorEntry {
    qint32 number;
    const char *caption;
};
inline constexpr SelectorEntry kDirectionEntries[] = {{0, "Both"}, {1, "Inbox"}, {2, "Sent Items"}};
inline constexpr SelectorEntry kStatusEntries[] = {{3, "Not Allocated"}, {1, "Allocated Not Filed"}, {2, "Filed"}};
inline constexpr char kSelectorKeyPrefix[] = "Key";

} // namespace zym
