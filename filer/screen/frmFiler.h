// frmFiler: the filing screen: the source selectors, the multi-purpose list, the destination area, its state, opening, rights and labels.
#pragma once

#include "filer/screen/TreeWidgetTree.h"

#include "filer/filing/FilingForm.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/RefreshTimer.h"

#include <QWidget>

#include <memory>

class ClickLabel;
class ImageList;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// There is one filing screen (instance()), made and loaded (Form_Load) on first use inside the
// main window's work area. Every control carries its design name as objectName. The list logic
// works on the screen through ListForm, the destination-tree builder through FolderSearchBox, the
// allocation, tree clicks and actions on selected e-mails through FilingForm; the decisions
// (queries, rights, captions, reload rule, tree keys, click table) live in the lists and filing
// libraries. The two folder trees change only through their keyed trees (destinationTree(),
// favouritesTree()), which keep the keys beside the widgets. E-mail lines are dragged onto either
// tree; a click or a drop acts on the node under the pointer, a double click acts once. Closing
// the screen, its quit button or its "&Quit" label end the program through zQUIT without asking.
class frmFiler : public QWidget, public zym::FilingForm {
    Q_OBJECT
public:
    explicit frmFiler(QWidget *parent = nullptr);
    ~frmFiler() override;

    // The filing screen, made and loaded on first use inside the main window's work area.
    static frmFiler *instance();
    static frmFiler *existing();

    // ListForm.
    zym::FilerList &listView1() override { return m_list; }
    QString ageDaysText() const override;
    void setAgeDaysText(const QString &text) override;
    QString searchText() const override;
    void setRecordCount(qint64 count) override;

    // FolderSearchBox: txtSearchFoldersText.
    QString folderSearchText() const override;
    void showFolderSearchText(const QString &text) override;

    // The screen's opening, run once by instance().
    void Form_Load();

    // Shows, hides, enables and disables the controls for the selected status, the shown status,
    // folder-edit mode, the filters switch and the list type; SetFormRights_Source does ListView1.
    void SetFormRights();
    void SetFormRights_Source();
    // The direction of TreeView0's selected node (0 both, 1 Inbox, 2 Sent Items); with none it is
    // reported and 0. The status of ListView2's selected item (3, 1, 2); 1 when none is selected.
    qint32 zGet_nInOutID();
    qint32 zGet_nFiledStatusID();
    // Refills the e-mail list for the direction and status, reloading the work list first when
    // the reload rule asks for it; then the status caption and the rights.
    void zListView1_Refresh1(qint32 nInOutID, qint32 nFiledStatusID);
    // Saves pending allocations, then opens the focused e-mail's record (reported when there is none,
    // or when another user deleted the e-mail after the list was loaded).
    void zLoadEmailRecord();
    // Marks the focused e-mail line's columns bold (after the first) and takes the mark off the
    // line marked before; only while the list shows e-mails.
    void zSetBold();
    // gnFilter_AgeDays from the age box; a box that holds no whole number is reported.
    void zSetCriteria();
    void zSetDefaults();
    void zSetDefaults2();
    void zSetLabels();
    void zSetLabels_EditMode();
    void zSetLabels_FiltersOnOff();
    void zSetLabels_ForAction();
    // Rebuilds whatever the list shows, for the selectors' direction and status.
    void zBuildTreeSOURCE();
    void zBuildTreeSOURCE_1(qint32 nInOutID, qint32 nFiledStatusID);

    // The selectors' clicks and the list's column click and line clicks.
    void ListView2_ItemClick();
    void TreeView0_NodeClick();
    void ListView1_ColumnClick(int columnNumber);
    void ListView1_ItemClick();
    void ListView1_DblClick();

    // TreeView2 expanded (fExpandYN) or collapsed at node: the node is selected; a root sets
    // gnTreeMode and, expanded while it holds no more than its first two nodes, has its grouping built.
    void zTreeView2_ExpandCollapse(bool fExpandYN, QTreeWidgetItem *node);
    // gnCurCompanyContactID := the contact of the e-mail in the work list (0 when none).
    void zSetCoCoID(qint32 nEmailID);
    // Hands one e-mail to the agent for filing (FileOne.h); true when the agent was started for it.
    bool zFileOne(qint32 nEmailID);
    // While the list shows e-mails: the main window's Quick-File menu, its entries switched for the
    // selected status, popped up at the pointer.
    void zPopUp_QuickFile();
    // The job list's grouping choice: the screen has nothing that follows it, so it changes nothing.
    void zJobListGrouping_AfterUpdate();

    // The preview pane: the e-mail's tidied text from the work list, with the date and contact of
    // the list's selected line (reported, and nothing changed, when there is none); in the Allocated
    // Not Filed list also why the agent's last filing left it unfiled, when it did.
    void zSetPreviewPane(qint32 vKey);
    // After the user's every key press and mouse press on the list: shows the list's selected e-mail
    // in the preview (see zSetPreviewPane), or clears it when the list shows records, is empty or
    // has no selected line; several selected lines of the Not Allocated or Filed list leave it as
    // it is. The preview is also cleared as soon as its e-mail's line has left the list (a fill for
    // another status, a record list, a refresh, an allocation).
    void zPreview_Follow();
    void zPreview_ClearWhenGone();
    void zPreview_Clear();
    // Opens the focused e-mail's saved message file, as its Email row names it, in the mail
    // program; a file that is missing, or lies outside the holding area and the document folders,
    // is reported and not opened.
    void zLoadMessage();

    // After "Import Emails" (when fPromptYN), the agent imports the mailbox's new mail; the list is
    // then reloaded from the e-mail data file, also without a mailbox (reported) or a finished import.
    void zImport(bool fPromptYN);
    // After its question, the agent files every allocated e-mail of the mailbox; then the list is
    // rebuilt. No changes nothing.
    void zFileAll();
    // After its question, zReadyToFile_Update: the not-allocated e-mails with a contact (and a job
    // where they need one) become Allocated Not Filed, and the list is rebuilt.
    void zQuickAllocate();
    void zReadyToFile_Update();
    // Reloads the favourites cache and rebuilds the list with the work list read again.
    void zRefresh2();

    // The list search: refills the e-mail list (then the favourites cache) or the record list
    // shown, each loader reading txtSearchText itself.
    void zSearchText_Apply(bool fApplyYN);
    // The folder search: the destination tree is built again from its roots with the grouping of
    // gnTreeMode; with fApplyYN that grouping's root is left open, "By Company/Contact" always, the
    // others closed.
    void zSearchFoldersText_Apply(bool fApplyYN);
    // Folder-edit mode on or off, with its captions and the controls it shows and hides.
    void zSwitchFolderEditMode();

    // The refresh timer: a tick a minute; the interval from EmailListRefreshIntervalMinutes, read
    // when the screen loads; each tick counts, and the list is rebuilt when the count passes the
    // interval. A rebuild that falls due while a dialog or menu is open, or while an operation of
    // the screen waits with the windows running (ScreenWork), is put off until that has ended.
    void zTimer_SetInterval();
    void zTimer_SetStartMins();
    void zTimer_Execute();
    const zym::RefreshCount &refreshCount() const { return m_refreshCount; }
    bool refreshDue() const { return m_refreshDue; }

    // The help overview and the two options windows.
    void zShow_Help();
    void zShow_Options();
    void zShow_OptionsMy();

    // Handlers of the buttons and labels that do more than call one method. An error raised in the
    // two below is reported with the handler's name in front ("TreeView2_NodeClick(): ").
    void TreeView2_NodeClick(QTreeWidgetItem *node);
    void cmdFileAll_Click();
    void cmdRefresh_Click();
    void cmdSearch_Cancel_Click();
    void cmdSearchFolders_Cancel_Click();
    void lblFiltersOnYN_Click();
    void lblShowFilter_Click();

    QTreeWidget *TreeView0() const { return m_treeView0; }
    QTreeWidget *ListView2() const { return m_listView2; }
    QTreeView *ListView1() const { return m_listView1; }
    QTreeWidget *TreeView2() const { return m_treeView2; }
    // Empties the destination tree and builds it again with its roots, ungrouped.
    void rebuildDestinationTree();
    QTreeWidget *TreeView3() const { return m_treeView3; }
    zym::TreeWidgetTree &destinationTree() const override { return *m_destinationTree; }
    zym::TreeWidgetTree &favouritesTree() const override { return *m_favouritesTree; }
    QLineEdit *txtSearchText() const { return m_searchText; }
    QLineEdit *txtAgeDays_Filed() const { return m_ageDays; }
    QLineEdit *txtSearchFoldersText() const { return m_searchFoldersText; }
    QPlainTextEdit *txtPreviewPane() const { return m_previewPane; }
    QTimer *Timer1() const { return m_timer; }
    const ImageList *ImageList1() const { return m_images; }
    // A width given in twips, in pixels of this screen.
    int twipsToPixels(int twips) const;
    // The width a list item needs to show the text whole in bold.
    int boldTextWidth(const QString &text) const;

    bool fFiltersOnYN = true;  // the source selectors and the File and Import buttons are shown
    qint32 nBoldItemIndex = 0; // the line zSetBold marked last, numbered from 1; 0 none

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    // Each column at least its design width, its widest text and its caption; the stretching column
    // also takes the room the list has beyond the others (stretchColumn, again at each resize).
    void applyColumnWidths();
    void stretchColumn();
    QString selectedStatusKey() const;
    // E-mail lines dropped on a node of TreeView2 (favourites false) or TreeView3.
    void emailsDropped(bool favourites, QTreeWidgetItem *node, const QList<qint32> &emailIds);
    static bool zTimer_Held();
    void zTimer_RunDue();

    zym::FilerList m_list;
    QList<int> m_columnWidths;
    int m_stretchColumn = -1;
    ImageList *m_images = nullptr;
    QTimer *m_timer = nullptr;
    QTreeWidget *m_treeView0 = nullptr;
    QTreeWidget *m_listView2 = nullptr;
    QTreeView *m_listView1 = nullptr;
    QTreeWidget *m_treeView2 = nullptr;
    QTreeWidget *m_treeView3 = nullptr;
    std::unique_ptr<zym::TreeWidgetTree> m_destinationTree;
    std::unique_ptr<zym::TreeWidgetTree> m_favouritesTree;
    QLineEdit *m_mailboxName = nullptr;
    QLineEdit *m_searchText = nullptr;
    QLineEdit *m_ageDays = nullptr;
    QLineEdit *m_searchFoldersText = nullptr;
    QPlainTextEdit *m_previewPane = nullptr;
    QLabel *m_emailDate = nullptr;
    QLabel *m_contactEmail = nullptr;
    QLabel *m_filingNote = nullptr;
    qint32 m_previewedEmailId = 0; // the e-mail the preview shows, 0 none
    qint32 m_previewedStatus = 0;  // the status shown when it was previewed
    zym::RefreshCount m_refreshCount;
    bool m_refreshDue = false;
    QTimer *m_refreshRetry = nullptr;
    QLabel *m_recordCount = nullptr;
    QLabel *m_help1 = nullptr;
    QLabel *m_inboxAndSentItems = nullptr;
    QLabel *m_forAction = nullptr;
    ClickLabel *m_filtersOn = nullptr;
    ClickLabel *m_folderEditModeLabel = nullptr;
    QPushButton *m_folderEditMode = nullptr;
};
