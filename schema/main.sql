-- Main (CRM) database: settings, users, groups, companies, contacts, jobs and import batches.
-- Conventions of every schema file: ids are INTEGER; flags are INTEGER 0/1; times are TEXT
-- "YYYY-MM-DD HH:MM:SS"; names, addresses and codes compare without case (COLLATE NOCASE).
-- Every table carries the audit fields CreatedTS, CreatedByUserID, LastUpdatedTS and
-- LastUpdatedBYUserID, which the record helpers stamp on every row they add or change.

-- Name/value settings of the whole installation; a value of memo type is read from ParamValueMemo.
CREATE TABLE Param (
    ParamID                 INTEGER PRIMARY KEY,
    ParamName               TEXT COLLATE NOCASE,
    ParamValue              TEXT,
    ParamValueMemo          TEXT,
    ParamDataTypeID         INTEGER,
    ParamDataTypePrecision  INTEGER,
    OwnCompanyID            INTEGER DEFAULT 0,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- User levels; level 1 is the administrator.
CREATE TABLE zmtUserLevel (
    UserLevelID             INTEGER PRIMARY KEY,
    UserLevelNo             INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

INSERT INTO zmtUserLevel (UserLevelID, UserLevelNo) VALUES (1, 1);
INSERT INTO zmtUserLevel (UserLevelID, UserLevelNo) VALUES (2, 2);
INSERT INTO zmtUserLevel (UserLevelID, UserLevelNo) VALUES (3, 3);
INSERT INTO zmtUserLevel (UserLevelID, UserLevelNo) VALUES (4, 4);

-- The people who use the system; a login name links a user to the account that logs on.
-- Numbers are never reused: rows in other files keep a user's number after the user is gone.
CREATE TABLE zmtUser (
    UserIDNo                INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID                  TEXT COLLATE NOCASE,
    WindowsUserID           TEXT COLLATE NOCASE,
    FirstName               TEXT COLLATE NOCASE,
    LastName                TEXT COLLATE NOCASE,
    Email                   TEXT COLLATE NOCASE,
    UserLevelID             INTEGER,
    AutoLogonYN             INTEGER NOT NULL DEFAULT 0,
    DeactivatedYN           INTEGER NOT NULL DEFAULT 0,
    UserPassword            TEXT,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Company groups (clients, prospects, suppliers, ...) with the switches that say how their mail is filed.
-- The CRM, Explore and mail-store switches stay Null until set: a Null switch means filing is allowed.
CREATE TABLE zmtGroup (
    GroupID                     INTEGER PRIMARY KEY AUTOINCREMENT,
    GroupName                   TEXT COLLATE NOCASE,
    SystemYN                    INTEGER NOT NULL DEFAULT 0,
    RankingNoForPrimaryGroup    INTEGER,
    FileToCRMYN                 INTEGER,
    FileToOutlookYN             INTEGER,
    FileToJobYN                 INTEGER NOT NULL DEFAULT 0,
    FileToExploreYN             INTEGER,
    Outlook_CommonFolderYN      INTEGER NOT NULL DEFAULT 0,
    Outlook_FileToGroupLevelYN  INTEGER,
    PathForCompanyDocs          TEXT,
    CreatedTS                   TEXT,
    CreatedByUserID             INTEGER,
    LastUpdatedTS               TEXT,
    LastUpdatedBYUserID         INTEGER
);

-- Staff groups (disciplines); the code names a sub-folder of a job folder and appears in filed names.
CREATE TABLE zmtStaffGroup (
    StaffGroupID            INTEGER PRIMARY KEY AUTOINCREMENT,
    StaffGroupName          TEXT COLLATE NOCASE,
    StaffGroupCode          TEXT COLLATE NOCASE,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Job states: 2 is an open job, 3 and 4 are closed jobs.
CREATE TABLE zmtJobStatus (
    JobStatusID             INTEGER PRIMARY KEY,
    JobStatusName           TEXT COLLATE NOCASE,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

INSERT INTO zmtJobStatus (JobStatusID, JobStatusName) VALUES (2, 'Open');
INSERT INTO zmtJobStatus (JobStatusID, JobStatusName) VALUES (3, 'Completed');
INSERT INTO zmtJobStatus (JobStatusID, JobStatusName) VALUES (4, 'Closed');

-- Companies of the CRM with their document folders and primary group.
CREATE TABLE Company (
    CompanyID               INTEGER PRIMARY KEY AUTOINCREMENT,
    CompanyName             TEXT COLLATE NOCASE,
    CompanyFolderName       TEXT COLLATE NOCASE,
    CompanyParentPath       TEXT,
    DocBasePath             TEXT,
    GroupID_Primary         INTEGER,
    Email                   TEXT COLLATE NOCASE,
    DeactivatedYN           INTEGER NOT NULL DEFAULT 0,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Contacts of the CRM; a contact's address is how imported mail finds its contact.
CREATE TABLE CompanyContact (
    CompanyContactID        INTEGER PRIMARY KEY AUTOINCREMENT,
    CompanyID               INTEGER,
    FirstName               TEXT COLLATE NOCASE,
    LastName                TEXT COLLATE NOCASE,
    Email                   TEXT COLLATE NOCASE,
    DeactivatedYN           INTEGER NOT NULL DEFAULT 0,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Contacts with their full name and initials, as the lookups and filed file names use them.
CREATE VIEW qaCompanyContact AS
SELECT CompanyContact.CompanyContactID,
       trim(coalesce(CompanyContact.FirstName, '') || coalesce(CompanyContact.LastName, '')) AS FullName,
       CompanyContact.FirstName,
       CompanyContact.LastName,
       CASE WHEN CompanyContact.FirstName IS NULL AND CompanyContact.LastName IS NULL THEN NULL
            ELSE coalesce(substr(CompanyContact.FirstName, 1, 1), '')
                 || coalesce(substr(CompanyContact.LastName, 1, 1), '')
       END AS CoCoInit
FROM CompanyContact;

-- Group memberships of companies; the lowest-ranked group becomes a company's primary group.
CREATE TABLE CompanyGroup (
    CompanyGroupID          INTEGER PRIMARY KEY,
    CompanyID               INTEGER,
    GroupID                 INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Staff groups that work for a company.
CREATE TABLE CompanyStaffGroup (
    CompanyStaffGroupID     INTEGER PRIMARY KEY,
    CompanyID               INTEGER,
    StaffGroupID            INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Jobs (projects), each with its number, client, state and document folder name.
CREATE TABLE Job (
    JobID                   INTEGER PRIMARY KEY AUTOINCREMENT,
    JobNo                   TEXT COLLATE NOCASE,
    JobName                 TEXT COLLATE NOCASE,
    CompanyID               INTEGER,
    JobStatusID             INTEGER,
    StartDate               TEXT,
    JobDocFolder            TEXT COLLATE NOCASE,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Tasks of a job; deleted with their job.
CREATE TABLE JobTask (
    JobTaskID               INTEGER PRIMARY KEY,
    JobID                   INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Contacts who took part in a job, recorded as their mail is filed to it.
CREATE TABLE JobCompanyContact (
    JobCompanyContactID     INTEGER PRIMARY KEY,
    CompanyContactID        INTEGER,
    JobID                   INTEGER,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);

-- Numbered batches of imported mail; every e-mail of one import carries its batch.
-- Ids only grow, so the batch added last of a type is also the one with the highest id.
CREATE TABLE Batch (
    BatchID                 INTEGER PRIMARY KEY AUTOINCREMENT,
    BatchNo                 INTEGER,
    BatchTypeID             INTEGER,
    BatchDate               TEXT,
    CreatedTS               TEXT,
    CreatedByUserID         INTEGER,
    LastUpdatedTS           TEXT,
    LastUpdatedBYUserID     INTEGER
);
