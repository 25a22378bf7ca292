-- E-mail database: imported messages, their files and addressees, favourites and mailboxes.
-- Conventions of every schema file: ids are INTEGER; flags are INTEGER 0/1; times are TEXT
-- "YYYY-MM-DD HH:MM:SS"; names, addresses and codes compare without case (COLLATE NOCASE).
-- Every table carries the audit fields CreatedTS, CreatedByUserID, LastUpdatedTS and
-- LastUpdatedBYUserID, which the record helpers stamp on every row they add or change.

-- One row per imported message: where it came from, how it is allocated and where its file lies.
-- Allocation ids stay Null until set; filing rules test them for emptiness, not for 0.
-- Ids are never reused: the id travels to the agent, the work list and the action records.
-- FilingNote says why the last filing left the e-mail unfiled, or what it lacked when it was
-- filed; Null after a filing that had nothing to say.
-- EmailDocSHA256 and EmailDocSize record what the message file held when the import wrote it
-- (SHA-256 in hexadecimal, and bytes): a file is taken, moved or deleted as the e-mail's message
-- only when it holds the same. Null for an e-mail imported before they were recorded.
-- EmailDocIdentity names the very message file the system wrote or moved for the e-mail (device,
-- inode and the marks its file system gave it when it made it, "device:inode:birth:generation", a
-- mark the file system does not give left empty; two apart by a blank while a copy and its original
-- both stand): a file found where a move would have put it is the e-mail's only when it is that
-- file. Null for an e-mail imported before it was recorded, and "device:inode" alone for one
-- recorded before the marks were kept (an inode number is handed out again): no file is taken for
-- its own then.
CREATE TABLE Email (
    EmailID                     INTEGER PRIMARY KEY AUTOINCREMENT,
    MailboxID                   INTEGER,
    UserIDNo                    INTEGER,
    BatchID                     INTEGER,
    yyEmailID_Source            INTEGER,
    OutlookMsgUniqueID          TEXT,
    EntryID_OOM                 TEXT,
    VeltoGUID                   TEXT,
    OriginatedInActionLogYN     INTEGER NOT NULL DEFAULT 0,
    ReceivedTime                TEXT,
    EmailSentDateTime           TEXT,
    EmailReadDateTime           TEXT,
    InOutID                     INTEGER,
    InboundYN                   INTEGER NOT NULL DEFAULT 0,
    ReadYN                      INTEGER NOT NULL DEFAULT 0,
    ContactName                 TEXT COLLATE NOCASE,
    ContactEmailAddress         TEXT COLLATE NOCASE,
    EmailSubject                TEXT COLLATE NOCASE,
    EmailSubjectForFilename     TEXT COLLATE NOCASE,
    BodyText                    TEXT,
    CompanyID_TEMP              INTEGER,
    CompanyContactID            INTEGER,
    GroupID_Primary             INTEGER,
    JobID                       INTEGER,
    StaffGroupID                INTEGER,
    ActionID                    INTEGER,
    FiledStatusID               INTEGER,
    ReadyToFileYN               INTEGER NOT NULL DEFAULT 0,
    DiscardYN                   INTEGER NOT NULL DEFAULT 0,
    PersonalYN                  INTEGER NOT NULL DEFAULT 0,
    DuplicateYN                 INTEGER NOT NULL DEFAULT 0,
    InternalYN                  INTEGER NOT NULL DEFAULT 0,
    FileToJobYN                 INTEGER NOT NULL DEFAULT 0,
    FileToExploreYN             INTEGER NOT NULL DEFAULT 0,
    FileToCRMYN                 INTEGER NOT NULL DEFAULT 0,
    FileToOutlookYN             INTEGER NOT NULL DEFAULT 0,
    MandatoryFieldsDoneYN       INTEGER NOT NULL DEFAULT 0,
    EmailDocPath                TEXT,
    EmailDocFileName            TEXT,
    CreatedTS                   TEXT,
    CreatedByUserID             INTEGER,
    LastUpdatedTS               TEXT,
    LastUpdatedBYUserID         INTEGER,
    FilingNote                  TEXT,
    EmailDocSHA256              TEXT,
    EmailDocSize                INTEGER,
    EmailDocIdentity            TEXT
);

-- A message is stored once: a second import of the same store entry is refused here.
-- The entry id compares with case, as mail-store names on disk do.
CREATE UNIQUE INDEX OutlookMsgUniqueID ON Email (OutlookMsgUniqueID);

-- The e-mails of a mailbox by filing status: the count of e-mails waiting to be filed and the
-- filing run's list of them read these rows alone, whatever the size of the mailbox.
CREATE INDEX EmailFiling ON Email (MailboxID, FiledStatusID);

-- The e-mail that names a filed file: filing one e-mail asks whether another names the same file.
CREATE INDEX EmailDocFile ON Email (EmailDocFileName);

-- The e-mails from one address: an allocation gives its contact to the other e-mails of the
-- sender's address, whatever the size of the mailbox.
CREATE INDEX EmailContactAddress ON Email (ContactEmailAddress);

-- Attachment files of an e-mail, saved beside its message file. FileSHA256 and FileSize record
-- what the file held when the import wrote it, as for the message file; FileIdentity which file it is.
CREATE TABLE EmailFile (
    EmailFileID             INTEGER PRIMARY KEY,
    EmailID                 INTEGER,
    FileName                TEXT,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER,
    FileSHA256              TEXT,
    FileSize                INTEGER,
    FileIdentity            TEXT
);

-- The attachments of one e-mail, read when it is filed.
CREATE INDEX EmailFileEmail ON EmailFile (EmailID);

-- The attachments of any e-mail by their file's name: which e-mail still names a file, before the
-- import gives a holding file its name and before filing takes a file for an e-mail's.
CREATE INDEX EmailFileName ON EmailFile (FileName);

-- Addressees of an e-mail with their address type and, when known, their contact.
CREATE TABLE EmailCompanyContact (
    EmailCompanyContactID   INTEGER PRIMARY KEY,
    EmailID                 INTEGER,
    CompanyContactID        INTEGER,
    ContactEmailAddress     TEXT COLLATE NOCASE,
    AddresseeTypeID         INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- The addressees of one e-mail, copied to its action when it is filed.
CREATE INDEX EmailCompanyContactEmail ON EmailCompanyContact (EmailID);

-- Favourite folders: the contacts and jobs mail was filed to lately (JobID -1: the contact without a job).
CREATE TABLE EmailFolder (
    EmailFolderID           INTEGER PRIMARY KEY,
    CompanyContactID        INTEGER,
    CompanyID               INTEGER,
    JobID                   INTEGER,
    JobNo                   TEXT COLLATE NOCASE,
    JobName                 TEXT COLLATE NOCASE,
    CompanyName             TEXT COLLATE NOCASE,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- One row per mailbox: its store and log-on, its owner, its own options and the import high-water marks.
CREATE TABLE zmtMailbox (
    MailboxID                           INTEGER PRIMARY KEY AUTOINCREMENT,
    MailboxNo                           INTEGER,
    MailboxName                         TEXT COLLATE NOCASE,
    EmailStore                          TEXT COLLATE NOCASE,
    OutlookPSTFile                      TEXT,
    MailboxEmail                        TEXT COLLATE NOCASE,
    MailboxPassword                     TEXT,
    UserIDNo                            INTEGER,
    SynchActiveYN                       INTEGER NOT NULL DEFAULT 0,
    HostedExchangeYN                    INTEGER NOT NULL DEFAULT 0,
    OutlookPSTYN                        INTEGER NOT NULL DEFAULT 0,
    ZymTimerOnYN                        INTEGER NOT NULL DEFAULT 0,
    ZymTimerIntervalMinutes             INTEGER,
    EmailListAgeDays                    INTEGER,
    EmailListRefreshIntervalMinutes     INTEGER,
    EmailActionLink_StartDate           TEXT,
    LastImportedMsgEntryID_Inbox        TEXT,
    LastImportedMsgEntryID_SentItems    TEXT,
    LastImported_MsgDateTime_Inbox      TEXT,
    LastImported_MsgDateTime_SentItems  TEXT,
    ImportDateTime_LastCheck            TEXT,
    CreatedTS                           TEXT,
    CreatedByUserID                     INTEGER,
    LastUpdatedTS                       TEXT,
    LastUpdatedBYUserID                 INTEGER
);

-- Per mailbox and group, how that group's mail is filed in the mail store.
-- A Null switch takes its default: company folder on, group level off.
CREATE TABLE zmtMailboxGroup (
    MailboxGroupID          INTEGER PRIMARY KEY,
    MailboxID               INTEGER,
    GroupID                 INTEGER,
    FileToOutlookYN         INTEGER,
    FileToGroupLevelYN      INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- One row per mailbox and group, so seeding all pairs twice adds nothing.
CREATE UNIQUE INDEX Unique1 ON zmtMailboxGroup (MailboxID, GroupID);

-- The office's folders as the programs last found the settings naming them, so that the paths the
-- rows and filing plans keep follow the office when it moves: Kind says what names the folder
-- ("HoldingArea", "DocPathCompany", "DocPathJob", "DocPathDump", "Company <id>" for a company's
-- DocBasePath, "Group <id>" for a group's PathForCompanyDocs), Path the folder with "/" at its end.
-- InUse 1 for the folder the settings name now (one row per kind), 0 for folders they named before:
-- a path under one of those is read under the folder of its kind named now.
CREATE TABLE OfficeFolder (
    OfficeFolderID          INTEGER PRIMARY KEY,
    Kind                    TEXT,
    Path                    TEXT,
    InUse                   INTEGER NOT NULL DEFAULT 1,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);
