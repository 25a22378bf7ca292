// OptionsActions: help, the allocation check and the maker's start-up messages, as the start-up calls them.
#pragma once

// Shows the help overview without waiting. This version shows nothing yet.
void zShow_HelpOverview();
// Opens the on-line video help. This version opens nothing yet.
void zShow_VideoHelp();

// With confirm, asks first; then fills the missing contact and company of the e-mails not yet
// filed from the contacts with their address (emContacts_Match) and reports
// "*** Check and Set Completed ***   Records Updated: " with the rows changed.
void zCheckAndSetAllocations(bool confirm);

// The maker's banner page and alert message at start-up. This version shows neither yet.
void ShowBannerPage();
void ShowAlertMessageOrFile();
