-- Work database template: one copy per workstation for the filer, and one for the agent.
-- Conventions of every schema file: ids are INTEGER; flags are INTEGER 0/1; times are TEXT
-- "YYYY-MM-DD HH:MM:SS"; names, addresses and codes compare without case (COLLATE NOCASE).
-- Tables named "yy..." are scratch tables emptied by their users (all but yyEmailFolder at the
-- filer's quit); tables named "yx..." are lookups that come filled with the template.

-- The filer's e-mail list: a snapshot of the listed e-mails, where allocations are made before
-- they are saved back to the e-mail database (fUpdatedYN marks the rows not yet saved).
CREATE TABLE yyEmail_List (
    EmailID                     INTEGER PRIMARY KEY,
    CompanyID                   INTEGER,
    CompanyName                 TEXT COLLATE NOCASE,
    JobNo                       TEXT COLLATE NOCASE,
    JobNoCode                   TEXT COLLATE NOCASE,
    CompanyContactID            INTEGER,
    JobID                       INTEGER,
    ActionID                    INTEGER,
    InOutName1                  TEXT COLLATE NOCASE,
    EmailSentDateTime           TEXT,
    ContactName                 TEXT COLLATE NOCASE,
    DiscardYN                   INTEGER NOT NULL DEFAULT 0,
    PersonalYN                  INTEGER NOT NULL DEFAULT 0,
    ReadyToFileYN               INTEGER NOT NULL DEFAULT 0,
    DuplicateYN                 INTEGER NOT NULL DEFAULT 0,
    InboundYN                   INTEGER NOT NULL DEFAULT 0,
    ReadYN                      INTEGER NOT NULL DEFAULT 0,
    EmailDocFileName            TEXT,
    EmailDocPath                TEXT,
    EmailSubjectForFilename     TEXT COLLATE NOCASE,
    EmailSubject                TEXT COLLATE NOCASE,
    ContactEmailAddress         TEXT COLLATE NOCASE,
    InOutID                     INTEGER,
    OutlookMsgUniqueID          TEXT,
    FiledStatusID               INTEGER,
    EmailReadDateTime           TEXT,
    MailboxID                   INTEGER,
    BodyText                    TEXT,
    GroupID_Primary             INTEGER,
    FileToJobYN                 INTEGER NOT NULL DEFAULT 0,
    FileToExploreYN             INTEGER NOT NULL DEFAULT 0,
    FileToCRMYN                 INTEGER NOT NULL DEFAULT 0,
    FileToOutlookYN             INTEGER NOT NULL DEFAULT 0,
    StaffGroupID                INTEGER,
    MandatoryFieldsDoneYN       INTEGER NOT NULL DEFAULT 0,
    fUpdatedYN                  INTEGER NOT NULL DEFAULT 0,
    LastUpdatedTS               TEXT,
    LastUpdatedBYUserID         INTEGER,
    FilingNote                  TEXT            -- Email.FilingNote as the list loaded it
);

-- The workstation's cache of the favourite folders; it survives the filer's quit.
-- EmailFolderID is Null for an entry added here and not yet saved (fAppendedYN).
CREATE TABLE yyEmailFolder (
    EmailFolderID           INTEGER,
    CompanyContactID        INTEGER,
    CompanyID               INTEGER,
    JobID                   INTEGER,
    JobNo                   TEXT COLLATE NOCASE,
    JobName                 TEXT COLLATE NOCASE,
    CompanyName             TEXT COLLATE NOCASE,
    JobStatusID             INTEGER,
    LastUpdatedTS           TEXT,
    fAppendedYN             INTEGER NOT NULL DEFAULT 0,
    fUpdatedYN              INTEGER NOT NULL DEFAULT 0
);

-- E-mails listed under a favourite folder.
CREATE TABLE yyEmailFolderEmail (
    EmailFolderID           INTEGER,
    EmailID                 INTEGER
);

-- The last folder listing: each entry's name, split at its first blank (job number, then the rest).
CREATE TABLE yyFile (
    FolderName              TEXT COLLATE NOCASE,
    FolderName_Part1        TEXT COLLATE NOCASE,
    FolderName_Part2        TEXT COLLATE NOCASE,
    UserIDNo                INTEGER
);

-- Lowest group ranking per company while primary groups are worked out.
CREATE TABLE yyCoGroup (
    CompanyID                   INTEGER,
    RankingNoForPrimaryGroup    INTEGER
);

-- Company and primary group of the e-mails of the import batch being matched.
CREATE TABLE yyEmail (
    EmailID                 INTEGER,
    CompanyID               INTEGER,
    GroupID                 INTEGER
);

-- Staged messages of the current import, one row per new message.
-- Staging ids keep growing across imports, so an e-mail's source id never names a later message.
CREATE TABLE yyEmail2 (
    Email2ID                    INTEGER PRIMARY KEY AUTOINCREMENT,
    ReceivedTime                TEXT,
    OutlookMsgUniqueID          TEXT,
    EntryID_OOM                 TEXT,
    OriginatedInActionLogYN     INTEGER NOT NULL DEFAULT 0,
    VeltoGUID                   TEXT,
    ContactEmailAddress         TEXT COLLATE NOCASE,
    UserIDNo                    INTEGER,
    SendeeName                  TEXT COLLATE NOCASE,
    SenderName                  TEXT COLLATE NOCASE,
    EmailSubject                TEXT COLLATE NOCASE,
    BodyText                    TEXT,
    ContactName                 TEXT COLLATE NOCASE,
    EmailSentDateTime           TEXT,
    InboundYN                   INTEGER NOT NULL DEFAULT 0,
    InOutID                     INTEGER,
    JunkYN                      INTEGER NOT NULL DEFAULT 0,
    MailboxID                   INTEGER,
    ReadYN                      INTEGER NOT NULL DEFAULT 0,
    EmailDocPath                TEXT,
    EmailDocFileName            TEXT,
    InternalYN                  INTEGER NOT NULL DEFAULT 0,
    EmailID                     INTEGER,
    CompanyContactID            INTEGER,
    EmailDocSHA256              TEXT,
    EmailDocSize                INTEGER,
    EmailDocIdentity            TEXT
);

-- Staged recipients of the staged messages.
CREATE TABLE yyEmail2CoCo (
    Email2CoCoID            INTEGER PRIMARY KEY,
    Email2ID                INTEGER,
    ContactEmailAddress     TEXT COLLATE NOCASE,
    RecipientType           INTEGER,
    UserIDNo                INTEGER,
    CompanyContactID        INTEGER
);

-- Staged attachment files of the staged messages, saved in the holding folder.
CREATE TABLE yyEmail2File (
    Email2FileID            INTEGER PRIMARY KEY,
    Email2ID                INTEGER,
    FileName                TEXT,
    UserIDNo                INTEGER,
    FileSHA256              TEXT,
    FileSize                INTEGER,
    FileIdentity            TEXT
);

-- Names of the mail directions.
CREATE TABLE yxInOut (
    InOutID                 INTEGER PRIMARY KEY,
    InOutName               TEXT COLLATE NOCASE
);

INSERT INTO yxInOut (InOutID, InOutName) VALUES (1, 'In');
INSERT INTO yxInOut (InOutID, InOutName) VALUES (2, 'Out');

-- Names of the filing states.
CREATE TABLE yxFiledStatus (
    FiledStatusID           INTEGER PRIMARY KEY,
    FiledStatusName         TEXT COLLATE NOCASE
);

INSERT INTO yxFiledStatus (FiledStatusID, FiledStatusName) VALUES (1, 'Ready To File');
INSERT INTO yxFiledStatus (FiledStatusID, FiledStatusName) VALUES (2, 'Filed');
INSERT INTO yxFiledStatus (FiledStatusID, FiledStatusName) VALUES (3, 'Not Allocated');
