// TreeKeys: the keys and captions of the folder trees' nodes: the one grammar they are built and read by, and the groupings' roots.
#pragma once

#include <QLatin1String>
#include <QString>

#include <array>

// The key grammar of the filing screen's folder trees: the destination tree (TreeView2) and the
// favourites tree (TreeView3). Code that reacts to a node reads its record from the key alone.
//
//   key        = root | creation | branch | favourite | "jun" | "Per" | e-mail
//   root       = the root's caption itself                 "By Client/Job"   (kTreeRoots)
//   creation   = "NewClient" | "NewJob" | "NewJob1" | "NewSupplier" | "NewProspect" | "NewCompany"
//                                                          the "<New ...>" node under each root
//   branch     = body "@" mode                             "Com12@3"         destination tree, below a root
//   favourite  = body                                      "Com12"           favourites tree
//   e-mail     = "Ema" id                                  "Ema501"          an allocated e-mail under its folder
//   body       = prefix id                                 "Job045"          Getx_NodeKey (FilerGets.h)
//              | prefix id ":" id2                         "Stg3:45"         Getx_NodeKey2: a record under its parent
//              | "Com" id "NewJob"                         "Com12NewJob"     "<New Job>" of company 12
//   id, id2, mode = decimal digits, no sign, no leading zeros; a missing id is 0
//
//   prefix    record                  where                                      caption
//   "Com"     CompanyID               clients (1), suppliers (3), prospects (5);  the company name
//                                     favourite company
//   "ConP"    CompanyContactID        contact of a prospect (5)                   " " + e-mail address
//   "CoCoCo"  CompanyID               company of "By Company/Contact" (7)         the company name
//   "CoCoCo"  CompanyContactID ":" CompanyID   its contact (7)                    " " + e-mail address
//   "Job0"    JobID                   job under its client (1); favourite job     " " + job number
//   "Job1"    JobID                   job of "By Job/Discipline" (6)              number " - " name
//   "Job2"    JobID                   job of "By Job" (2)                         number " - " name
//   "Stg"     StaffGroupID ":" JobID  discipline under its job (6; favourites)    " " + code (favourites: code)
//
// Reading: Getx_KeyID(key, prefix) (common/KeyHelpers.h) takes the prefix at the start of the key
// only, then the id: the text up to ":" when the key has one, else its leading digits. So neither
// the second id, nor "NewJob", nor "@mode" ever changes what is read: "Com12NewJob@1" reads 12 with
// "Com"; "CoCoCo5:12@7" reads contact 5 with "CoCoCo"; a root or creation key ("NewCompany",
// "By Company/Contact") reads 0 with every prefix. Getx_JobID tries "Job0", "Job1", "Job2".
// The company of a "ConP" contact is its parent's key; in grouping 7 a node whose parent is not the
// root is a contact.
//
// Uniqueness: a tree refuses a second node with a key it holds (KeyedTree), so keys are made unique
// by construction rather than by the order of building:
// - every branch key ends in its grouping's mode, so a record stands in every grouping that lists
//   it: a supplier that is also a client is "Com12@1" and "Com12@3";
// - a contact of grouping 7 carries its company's id as second id: "CoCoCo5:12" never meets the
//   company "CoCoCo5";
// - nodes stand for records, not names: two companies with one name, or two jobs with one number
//   or one name, each get a node of their own, holding only their own jobs or contacts;
// - the favourites tree is a control of its own: its keys carry no mode, and "Ema" keys are unique
//   per tree because an e-mail is allocated to one folder.

namespace zym {

// Groupings of the destination tree (gnTreeMode); 4 is not used.
inline constexpr qint32 kTreeModeNone = 0;
inline constexpr qint32 kTreeModeClientJob = 1;
inline constexpr qint32 kTreeModeJob = 2;
inline constexpr qint32 kTreeModeSupplier = 3;
inline constexpr qint32 kTreeModeProspect = 5;
inline constexpr qint32 kTreeModeJobDiscipline = 6;
inline constexpr qint32 kTreeModeCompanyContact = 7;

// Prefixes and fixed keys.
inline constexpr QLatin1String kKeyCompany("Com");
inline constexpr QLatin1String kKeyProspectContact("ConP");
inline constexpr QLatin1String kKeyCompanyContact("CoCoCo");
inline constexpr QLatin1String kKeyClientJob("Job0");
inline constexpr QLatin1String kKeyDisciplineJob("Job1");
inline constexpr QLatin1String kKeyJob("Job2");
inline constexpr QLatin1String kKeyDiscipline("Stg");
inline constexpr QLatin1String kKeyEmail("Ema");
inline constexpr QLatin1String kKeyNewJobTail("NewJob");
inline constexpr QLatin1String kKeyJunk("jun");
inline constexpr QLatin1String kKeyPersonal("Per");

// One root of the destination tree: its grouping, its caption (which is its key), and its
// creation node.
struct TreeRoot {
    qint32 mode;
    QLatin1String caption;
    QLatin1String newKey;
    QLatin1String newCaption;
};

// The roots in the order the tree shows them (the modes do not follow that order).
inline constexpr std::array<TreeRoot, 6> kTreeRoots{{
    {kTreeModeClientJob, QLatin1String("By Client/Job"), QLatin1String("NewClient"), QLatin1String("<New Client>")},
    {kTreeModeJob, QLatin1String("By Job"), QLatin1String("NewJob"), QLatin1String("<New Job>")},
    {kTreeModeJobDiscipline, QLatin1String("By Job/Discipline"), QLatin1String("NewJob1"), QLatin1String("<New Job1>")},
    {kTreeModeSupplier, QLatin1String("By Supplier"), QLatin1String("NewSupplier"), QLatin1String("<New Supplier>")},
    {kTreeModeProspect, QLatin1String("By Prospect/Contact"), QLatin1String("NewProspect"), QLatin1String("<New Prospect>")},
    {kTreeModeCompanyContact, QLatin1String("By Company/Contact"), QLatin1String("NewCompany"), QLatin1String("<New Company>")},
}};

// The root key of a grouping; empty for 0, 4 and any other number.
QString rootKeyOfMode(qint32 mode);
// The grouping of a root key (compared exactly); 0 for any other key.
qint32 modeOfRootKey(const QString &key);

// A key of a grouping's branch: the body, "@", the mode.
QString branchKey(const QString &body, qint32 mode);
// The grouping a destination-tree key belongs to: a root's own mode, the mode a branch key ends
// in; 0 for any other key (creation, favourite, e-mail keys).
qint32 modeOfKey(const QString &key);

// Captions: a job under its client or a favourite job, and a contact: a blank and the text.
QString blankCaption(const QString &text);

} // namespace zym
