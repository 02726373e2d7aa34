// The texts of the run messages in one place, word for word as the user sees them and as the
// translation dictionary finds them (odd English included); "%1", "%2" are their arguments.
#pragma once

#include <string_view>

namespace parlovex {

// ---- Reading the table ---------------------------------------------------------------------
inline constexpr std::string_view kMsgReading = "Reading %1.";
inline constexpr std::string_view kMsgReadedMessages = "Readed %1 messages.";
inline constexpr std::string_view kMsgColumnNotFound = "Column %1 not found in table %2.";
inline constexpr std::string_view kMsgMemoFileNotFound = "Memo file %1 not found.";
inline constexpr std::string_view kMsgBadMemo = "Bad memo in row %1 of file %2.";
inline constexpr std::string_view kMsgFileTruncated = "File truncated.";
inline constexpr std::string_view kMsgFileTooLarge = "File too large.";
inline constexpr std::string_view kMsgRowSizeMishmash = "Row size mishmash.";

// ---- Whether the table can be converted, and its code page ------------------------------------
inline constexpr std::string_view kMsgNotATable = "%1 is not a dBase table.";
inline constexpr std::string_view kMsgTableCodePageFound =
    "The table's ANSI texts read right as %1; this run takes %1 as its code page.";
inline constexpr std::string_view kMsgTableCodePageDiffers =
    "The table's ANSI texts read right as %1, not as the chosen %2; %3 messages without a "
    "Unicode text are read as %2.";
inline constexpr std::string_view kMsgRowsWithoutTime =
    "%1 rows without a valid time were not converted.";

// ---- Rows of the table ---------------------------------------------------------------------
inline constexpr std::string_view kMsgBadId = "Bad Id (%2) in row %1.";
inline constexpr std::string_view kMsgBadUserId = "Bad UserId (%2) in row %1.";
inline constexpr std::string_view kMsgEmptyMessage = "Empty Message in row %1.";
inline constexpr std::string_view kMsgBadMessageType = "Bad Message Type (%2) in row %1.";
inline constexpr std::string_view kMsgBadExtId = "Bad ExtId (%2) in row %1.";
inline constexpr std::string_view kMsgBadTime = "Bad Time (%2) in row %1.";
// The arguments of "Bad Time" for a date or time that does not exist.
inline constexpr std::string_view kMsgDateEncodeError = "Invalid argument to date encode";
inline constexpr std::string_view kMsgTimeEncodeError = "Invalid argument to time encode";

// ---- History files and the contact list ----------------------------------------------------
inline constexpr std::string_view kMsgUnknownTag = "Unknown tag %1 if file %2.";
inline constexpr std::string_view kMsgXMLTimeNotOrganised = "XML time not organised in file %1.";
inline constexpr std::string_view kMsgReadingContactList = "Reading contact list in file %1.";
inline constexpr std::string_view kMsgFilesReaded = "%1 files readed from %2.";
inline constexpr std::string_view kMsgTargetInsideSource =
    "The target folder %1 lies inside the source folder; its files are skipped.";

// ---- Encodings of XML history files --------------------------------------------------------
// A declared encoding that cannot be followed: %1 the declared name, %2 the file, %3 what the
// text was read as instead.
inline constexpr std::string_view kMsgUnknownEncoding =
    "Unknown encoding %1 declared in file %2; its text is read as %3.";
inline constexpr std::string_view kMsgNotInDeclaredEncoding =
    "Encoding %1 declared in file %2 does not fit its bytes; its text is read as %3.";

// ---- Merging and writing -------------------------------------------------------------------
inline constexpr std::string_view kMsgDuplicatesSkipped = "%1 duplicate messages skipped";
inline constexpr std::string_view kMsgAddedMessages = "Added %1 messages";
inline constexpr std::string_view kMsgFilesCopied = "%1 files copied.";
inline constexpr std::string_view kMsgReplacingUnreadable =
    "Replacing %1, which did not read as a history file; the old file is kept as %2.";
inline constexpr std::string_view kMsgCharactersLost =
    "%1 characters in %2 messages could not be written to %3 in %4; QIP files written as "
    "UTF-8 (--qip-encoding utf-8) keep them.";
// "Writing " + written + "/" + count + " xml files to " + folder, and
// "Writing " + count + " txt files to " + folder: joined, without placeholders.
inline constexpr std::string_view kMsgWriting = "Writing ";
inline constexpr std::string_view kMsgXmlFilesTo = " xml files to ";
inline constexpr std::string_view kMsgTxtFilesTo = " txt files to ";
inline constexpr std::string_view kMsgFilesNotWritten = "%1 files could not be written.";

// ---- Source files the XML merge leaves out ---------------------------------------------------
inline constexpr std::string_view kMsgNotNamedAsMonthFile =
    "%1 is not named as an ICQ history month file (NUMBER-MMYY.xml) and is left out.";
inline constexpr std::string_view kMsgNotReadAsHistory =
    "%1 does not read as an ICQ history file and is left out.";
// ---- QIP files: reading problems, the encoding chosen and repaired messages ----------------
inline constexpr std::string_view kMsgQIPStrayText =
    "%1 has text outside any message in lines %2 to %3; it is not merged.";
inline constexpr std::string_view kMsgQIPCutOff =
    "%1 ends in the middle of a message at line %2: the file was cut off there.";
inline constexpr std::string_view kMsgQIPUtf8Source =
    "Writing %1 as UTF-8 with a byte-order mark, as its source file is UTF-8.";
inline constexpr std::string_view kMsgQIPUtf8Characters =
    "Writing %1 as UTF-8 with a byte-order mark: %2 characters in %3 messages do not fit %4.";
inline constexpr std::string_view kMsgQIPUtf8ReadsAsUtf8 =
    "Writing %1 as UTF-8 with a byte-order mark: in %2 its text would read back as UTF-8.";
inline constexpr std::string_view kMsgQIPRepaired =
    "Repaired %1 messages in %2: the full text replaces the copy that had \"?\" for characters "
    "the code page could not hold.";
inline constexpr std::string_view kMsgRepairedMessages = "Repaired %1 messages";

// ---- Numbers in contact lists and history files --------------------------------------------
inline constexpr std::string_view kMsgContactListBadNumber =
    "%1, line %2: expected a contact number from %3 to %4, found %5. The contact list is not "
    "used; contacts are named by their numbers.";
inline constexpr std::string_view kMsgNoContactListFound =
    "No contact list found in %1; contacts are named by their numbers.";
inline constexpr std::string_view kMsgXMLBadNumber =
    "%1, line %2: expected a number from %3 to %4 in tag %5, found %6.";

// ---- The run itself ------------------------------------------------------------------------
inline constexpr std::string_view kMsgCannotLock =
    "%1 cannot be locked; another run on it at the same time could undo this one.";
inline constexpr std::string_view kMsgAnotherRunWriting = "Another run is writing to %1.";
inline constexpr std::string_view kMsgWaitingForRun = "Waiting for another run on %1 to finish...";
inline constexpr std::string_view kMsgRunStopped = "Run stopped by the user.";
inline constexpr std::string_view kMsgDone = "Done\r\n";

// ---- Locking the target --------------------------------------------------------------------
inline constexpr std::string_view kMsgTargetNotLocked =
    "%1 cannot be locked (%2); nothing was written.";
inline constexpr std::string_view kMsgBadLockFile =
    "%1 cannot be locked: %2 is not a regular file; remove it. Nothing was written.";

// ---- The run journal and undo --------------------------------------------------------------
inline constexpr std::string_view kMsgJournalNotStarted =
    "The run journal cannot be written in %1 (%2); this run cannot be undone.";
inline constexpr std::string_view kMsgJournalNotKept =
    "The run journal cannot keep the old %1 (%2); undo cannot restore it.";
inline constexpr std::string_view kMsgUndoing = "Undoing run %1 (%2) in %3.";
inline constexpr std::string_view kMsgUndoRestore = "Restoring %1";
inline constexpr std::string_view kMsgUndoRemove = "Removing %1";
inline constexpr std::string_view kMsgUndoRemoveFolder = "Removing folder %1";
inline constexpr std::string_view kMsgUndoChanged =
    "%1 changed since run %2 wrote it; it is left as it is.";
inline constexpr std::string_view kMsgUndoUnkept =
    "%1 was replaced by run %2 without keeping the old file; it cannot be restored.";
inline constexpr std::string_view kMsgUndoRefused =
    "Nothing was undone: %1 files changed since run %2 (forcing the undo takes them back too).";
inline constexpr std::string_view kMsgUndoFailed = "%1 could not be undone: %2";
inline constexpr std::string_view kMsgUndone =
    "Run %1 undone: %2 files restored, %3 files and %4 folders removed.";
inline constexpr std::string_view kMsgNoRunToUndo = "No run to undo in %1.";
inline constexpr std::string_view kMsgRunNotInJournal = "No run %1 in the journal of %2.";
inline constexpr std::string_view kMsgRunAlreadyUndone = "Run %1 was undone already.";
inline constexpr std::string_view kMsgShiftedCopies =
    "%1 of the added messages equal messages already in %2 moved by %3: the same history "
    "converted before with another time zone? Undo takes this run back.";

// ---- Writing only inside the target, and each contact into its own file --------------------
inline constexpr std::string_view kMsgLeadsOutOfTarget =
    "%1 leads out of the target folder %2 through a symbolic link; it is left as it is.";
inline constexpr std::string_view kMsgQIPNameNotMerged =
    "%1 is not merged: its name cannot be the name of a QIP file.";

// ---- Large tables: row messages summed up, rows not converted, folders not written -----------
// The row messages of one kind beyond the first few: %1 the kind (one of the names below), %2
// how many rows gave one.
inline constexpr std::string_view kMsgMoreRowsLikeIt = "%1: ... and %2 more rows like it.";
inline constexpr std::string_view kKindBadId = "Bad Id";
inline constexpr std::string_view kKindBadUserId = "Bad UserId";
inline constexpr std::string_view kKindEmptyMessage = "Empty Message";
inline constexpr std::string_view kKindBadMessageType = "Bad Message Type";
inline constexpr std::string_view kKindBadExtId = "Bad ExtId";
inline constexpr std::string_view kKindBadTime = "Bad Time";
inline constexpr std::string_view kMsgRowsWithBadMemo =
    "%1 rows with a bad memo were not converted.";
inline constexpr std::string_view kMsgTableWithoutColumns =
    "%1 has no columns that hold data: its rows are empty.";
// A folder the run could not write in: %1 the folder, %2 the system's error, %3 the files
// below it that were not written.
inline constexpr std::string_view kMsgFolderNotWritable =
    "%1 cannot be written (%2): %3 files in it were not written.";

// ---- XML history into QIP text and back, and the date range --------------------------------
inline constexpr std::string_view kMsgLeftOutByDateRange =
    "%1 messages outside the date range were left out.";
inline constexpr std::string_view kMsgTypesNotHeldByQIP =
    "%1 messages have a message type or data that QIP text cannot hold: their text was written "
    "without it.";
inline constexpr std::string_view kMsgNamesNotHeldByXML =
    "%1 messages had a sender name in their QIP header: XML history holds no names, the messages "
    "were written without it.";
inline constexpr std::string_view kMsgTimesNotHeldByXML =
    "%1 messages of %2 have a time before 1970 or after 2106, which XML history cannot hold: "
    "they were not converted.";
inline constexpr std::string_view kMsgFileWithoutContactNumber =
    "%1 is not named by a contact number (NUMBER.txt): its %2 messages have no place in XML "
    "history and were not converted.";
inline constexpr std::string_view kMsgSeveralAccounts =
    "%1 holds the XML history of several accounts (%2): the messages of each with the same "
    "contact go into one QIP file. Convert the folder of each account on its own to keep them "
    "apart.";
inline constexpr std::string_view kMsgNoOwnerNumber =
    "No account number to write the XML history below: the source folder names none and none "
    "was given.";

// ---- Export: a readable archive of a history -------------------------------------------------
inline constexpr std::string_view kMsgExportNoHistory =
    "%1 holds no history to export: no ICQ 2003b table, no ICQ XML month files (NUMBER-MMYY.xml) "
    "and no QIP text files (*.txt).";
inline constexpr std::string_view kMsgExportReading = "Exporting %1 (%2) as %3 to %4.";
inline constexpr std::string_view kMsgExportRead = "Read %1 messages of %2 contacts from %3 files.";
inline constexpr std::string_view kMsgExportWritten = "Exported %1 messages into %2 files in %3.";

// ---- The XML merge: source and target trees of the same level --------------------------------
// %1 the source folder, %2 the target folder.
inline constexpr std::string_view kMsgXmlOwnersIntoContacts =
    "%1 holds owner folders (one per ICQ number) but %2 holds contact folders (one per "
    "contact): merged, the contacts would land a level too deep, where ICQ does not look. Choose "
    "two folders of the same level. Nothing was written.";
inline constexpr std::string_view kMsgXmlContactsIntoOwners =
    "%1 holds contact folders (one per contact) but %2 holds owner folders (one per ICQ "
    "number): merged, the contacts would land a level too high, where ICQ does not look. Choose "
    "two folders of the same level. Nothing was written.";

}  // namespace parlovex
