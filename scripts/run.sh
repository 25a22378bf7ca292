#!/usr/bin/env bash
# Does everything on a fresh machine: installs what is missing, builds, makes the demo office
# when there is none, puts the programs in its program folders and runs the main job on it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZYM_BUILD_DIR:-$root/build}
office=${ZYM_DEMO_OFFICE:-$root/demo-office}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

"$build_dir/demo/zym-demo-office" "$office"

# The programs run from the office's program folders, where their settings files lie and where
# the other programs look for them: the filer starts the launcher in the agent's StartUp folder,
# which starts the agent beside it; the launcher finds the installer in the server folder's
# Install folder, and the filer the file copier in its own Install folder.
install -m 755 "$build_dir/filer/ZymFiler" "$office/programs/filer/"
install -m 755 "$build_dir/agent/ZymAgent" "$office/programs/agent/"
install -m 755 -D "$build_dir/startup/startup" "$office/programs/agent/StartUp/startup"
install -m 755 -D "$build_dir/installer/installer" "$office/server/Install/installer"
install -m 755 -D "$build_dir/installer/ferrycopy/Ferrycopy" "$office/programs/filer/Install/Ferrycopy"

echo "The demo office is ready in $office."

# The main job: the agent's scheduled run for the office's mailbox, as cron would start it.
mailbox_id=1
echo "Running: ZymAgent AUTO_IMPORT_FILEALL_MAILBOXID=$mailbox_id"
status=0
(cd "$office/programs/agent" && ./ZymAgent "AUTO_IMPORT_FILEALL_MAILBOXID=$mailbox_id") || status=$?
echo "The agent ended with exit status $status; its log: $office/logs/agent/Log2.txt"

# What the run did, read from the office's own data files.
email_db="$office/data/ZymData.db"
action_db="$office/data/Data_Action.db"
echo
echo "Imported e-mails by status:"
sqlite3 "$email_db" "SELECT '  ' || CASE FiledStatusID WHEN 1 THEN 'Ready To File' WHEN 2 THEN 'Filed' ELSE 'Not Allocated' END
                     || ': ' || COUNT(*) FROM Email WHERE MailboxID = $mailbox_id GROUP BY FiledStatusID ORDER BY FiledStatusID"
echo "Attachments saved: $(sqlite3 "$email_db" "SELECT COUNT(*) FROM EmailFile")"
echo "Filed to:"
sqlite3 "$email_db" "SELECT '  ' || EmailDocPath || EmailDocFileName FROM Email WHERE MailboxID = $mailbox_id AND FiledStatusID = 2 ORDER BY EmailID"
# Where each filed message lies in the mail store: the Maildir folder holding the file whose unique
# name is the e-mail's entry id.
store=$(sqlite3 "$email_db" "SELECT OutlookPSTFile FROM zmtMailbox WHERE MailboxID = $mailbox_id")
store=${store%/}
declare -A folder_of=()
while IFS= read -r -d '' message; do
    name=${message##*/}
    folder=${message%/*/*}
    folder_of[${name%%:*}]=${folder#"$store"/}
done < <(find "$store" -mindepth 2 -type f \( -path '*/cur/*' -o -path '*/new/*' \) -print0)
echo "In the mail store ($store):"
while IFS='|' read -r entry_id subject; do
    echo "  ${folder_of[$entry_id]:-(not found)}: $subject"
done < <(sqlite3 -separator '|' "$email_db" "SELECT OutlookMsgUniqueID, EmailSubject FROM Email
                                             WHERE MailboxID = $mailbox_id AND FiledStatusID = 2 ORDER BY EmailID")
echo "Action rows written: $(sqlite3 "$action_db" "SELECT COUNT(*) FROM Action"), with" \
     "$(sqlite3 "$action_db" "SELECT COUNT(*) FROM ActionCompanyContact") contact and" \
     "$(sqlite3 "$action_db" "SELECT COUNT(*) FROM ActionFile") file rows"
echo "Not filed, and why:"
# The reason filing gave, where the e-mail file has the field for it (an office made by an older
# version gets it from the filer's upgrade).
note="NULL"
if [ "$(sqlite3 "$email_db" "SELECT COUNT(*) FROM pragma_table_info('Email') WHERE name = 'FilingNote'")" = 1 ]; then
    note="FilingNote"
fi
sqlite3 "$email_db" "SELECT '  ' || EmailSubject || ' (' || ContactEmailAddress || '): '
                     || CASE WHEN FiledStatusID = 1 AND $note IS NOT NULL THEN 'ready, but not filed: ' || $note
                             WHEN FiledStatusID = 1 THEN 'ready, but not filed (unread mail waits until it is read)'
                             WHEN CompanyContactID IS NULL THEN 'sender is not a known contact'
                             ELSE 'not allocated' END
                     FROM Email WHERE MailboxID = $mailbox_id AND FiledStatusID <> 2 ORDER BY EmailID"
echo
echo "The filing screen on this office: cd $office/programs/filer && ./ZymFiler"
exit "$status"
