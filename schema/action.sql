-- Action database: the CRM's log of actions, which records each e-mail filed to the CRM.
-- Conventions of every schema file: ids are INTEGER; flags are INTEGER 0/1; times are TEXT
-- "YYYY-MM-DD HH:MM:SS"; names, addresses and codes compare without case (COLLATE NOCASE).
-- Every table carries the audit fields CreatedTS, CreatedByUserID, LastUpdatedTS and
-- LastUpdatedBYUserID, which the record helpers stamp on every row they add or change.

-- One row per action; an e-mail action (type 4) names the message and its filed file.
-- DoneTime and DueTime hold the time of day as a fraction of a day, to sub-second precision.
-- Ids are never reused: a sent message carries the id of the action it came from.
CREATE TABLE Action (
    ActionID                INTEGER PRIMARY KEY AUTOINCREMENT,
    ActionTypeID            INTEGER,
    ActionSourceID          INTEGER,
    PriorityID              INTEGER,
    UserIDNo                INTEGER,
    CompanyID               INTEGER,
    CompanyContactID        INTEGER,
    JobID                   INTEGER,
    InOutID                 INTEGER,
    OutlookMsgUniqueID      TEXT,
    EntryID_OOM             TEXT,
    ReceivedTime            TEXT,
    DoneDate                TEXT,
    DoneTime                REAL,
    DueDate                 TEXT,
    DueTime                 REAL,
    SubjectText             TEXT COLLATE NOCASE,
    ActionResult            TEXT,
    FileRef                 TEXT,
    EmailDocPath            TEXT,
    EmailDocFileName        TEXT,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Addressees of an action; a row always belongs to an action.
CREATE TABLE ActionCompanyContact (
    ActionCompanyContactID  INTEGER PRIMARY KEY,
    ActionID                INTEGER NOT NULL,
    CompanyContactID        INTEGER,
    AddresseeTypeID         INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Files attached to an action: the filed attachments of an e-mail action.
CREATE TABLE ActionFile (
    ActionFileID            INTEGER PRIMARY KEY,
    ActionID                INTEGER NOT NULL,
    FileName                TEXT,
    FilePath                TEXT,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);
