// The texts of the run messages in one table, each with the level it is reported at, word for
// word as the user sees them and as the translation dictionary finds them (odd English included);
// "%1", "%2" are their arguments. A text reported at two levels has two entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/uTypes.h"

namespace parlovex {

// The run messages, in the order of kRunTexts.
enum class TRunText : std::uint8_t {
  // Reading the table
  rtReading,
  rtReadedMessages,
  rtColumnNotFound,
  rtMemoFileNotFound,
  rtBadMemo,
  rtFileTruncated,
  rtFileTooLarge,
  rtRowSizeMishmash,
  // Whether the table can be converted, and its code page
  rtNotATable,
  rtTableCodePageFound,
  rtTableCodePageDiffers,
  rtRowsWithoutTime,
  // Rows of the table
  rtBadId,
  rtBadUserId,
  rtEmptyMessage,
  rtBadMessageType,
  rtBadExtId,
  rtBadTime,
  rtBadTimeNotEncoded,  // the same text as rtBadTime, when a date or time that does not exist
  // History files and the contact list
  rtUnknownTag,
  rtXMLTimeNotOrganised,
  rtReadingContactList,
  rtFilesReaded,
  rtTargetInsideSource,
  // Encodings of XML history files
  rtUnknownEncoding,
  rtNotInDeclaredEncoding,
  // Merging and writing
  rtDuplicatesSkipped,
  rtAddedMessages,
  rtFilesCopied,
  rtReplacingUnreadable,
  rtCharactersLost,
  rtWritingXmlFiles,
  rtWritingTxtFiles,
  rtFilesNotWritten,
  // Source files the XML merge leaves out
  rtNotNamedAsMonthFile,
  rtNotReadAsHistory,
  // QIP files: reading problems, the encoding chosen and repaired messages
  rtQIPStrayText,
  rtQIPCutOff,
  rtQIPUtf8Source,
  rtQIPUtf8Characters,
  rtQIPUtf8ReadsAsUtf8,
  rtQIPRepaired,
  rtRepairedMessages,
  // Numbers in contact lists and history files
  rtContactListBadNumber,
  rtNoContactListFound,
  rtXMLBadNumber,
  // The run itself
  rtCannotLock,
  rtAnotherRunWriting,
  rtWaitingForRun,
  rtRunStopped,
  rtDone,
  // Locking the target
  rtTargetNotLocked,
  rtBadLockFile,
  // The run journal and undo
  rtJournalNotStarted,
  rtJournalNotKept,
  rtUndoing,
  rtUndoRestore,
  rtUndoRemove,
  rtUndoRemoveFolder,
  rtUndoChanged,
  rtUndoChangedForced,  // the same text as rtUndoChanged, when the undo was forced
  rtUndoUnkept,
  rtUndoRefused,
  rtUndoFailed,
  rtUndone,
  rtUndoneWithFailures,  // the same text as rtUndone, when some steps failed
  rtNoRunToUndo,
  rtRunNotInJournal,
  rtRunAlreadyUndone,
  rtShiftedCopies,
  // Writing only inside the target, and each contact into its own file
  rtLeadsOutOfTarget,
  rtQIPNameNotMerged,
  // Large tables: row messages summed up, rows not converted, folders not written
  rtMoreRowsLikeIt,
  rtMoreRowsLikeItError,  // the same text as rtMoreRowsLikeIt, when among them rows not converted
  rtRowsWithBadMemo,
  rtTableWithoutColumns,
  rtFolderNotWritable,
  // XML history into QIP text and back, and the date range
  rtLeftOutByDateRange,
  rtTypesNotHeldByQIP,
  rtNamesNotHeldByXML,
  rtTimesNotHeldByXML,
  rtFileWithoutContactNumber,
  rtSeveralAccounts,
  rtNoOwnerNumber,
  // Export: a readable archive of a history
  rtExportNoHistory,
  rtExportReading,
  rtExportRead,
  rtExportWritten,
  // The XML merge: source and target trees of the same level
  rtXmlOwnersIntoContacts,
  rtXmlContactsIntoOwners,
};

// One run message: its level, its text, and whether its arguments stand in apostrophes (the
// file names and values of a line stay apart from its words that way).
struct TRunTextEntry {
  constexpr TRunTextEntry(TRunText id, TMessageLevel level, std::string_view text,
                          bool quoted = true)
      : Id(id), Level(level), Text(text), Quoted(quoted) {}
  TRunText Id;
  TMessageLevel Level;
  std::string_view Text;
  bool Quoted;
};

inline constexpr auto kRunTexts = std::to_array<TRunTextEntry>({
    // Reading the table
    {TRunText::rtReading, mlInformation, "Reading %1."},
    {TRunText::rtReadedMessages, mlInformation, "Readed %1 messages."},
    {TRunText::rtColumnNotFound, mlError, "Column %1 not found in table %2."},
    {TRunText::rtMemoFileNotFound, mlError, "Memo file %1 not found."},
    {TRunText::rtBadMemo, mlError, "Bad memo in row %1 of file %2."},
    {TRunText::rtFileTruncated, mlError, "File truncated."},
    {TRunText::rtFileTooLarge, mlError, "File too large."},
    {TRunText::rtRowSizeMishmash, mlError, "Row size mishmash."},
    // Whether the table can be converted, and its code page
    {TRunText::rtNotATable, mlError, "%1 is not a dBase table."},
    {TRunText::rtTableCodePageFound, mlInformation,
     "The table's ANSI texts read right as %1; this run takes %1 as its code page."},
    {TRunText::rtTableCodePageDiffers, mlWarning,
     "The table's ANSI texts read right as %1, not as the chosen %2; %3 messages without a "
     "Unicode text are read as %2."},
    {TRunText::rtRowsWithoutTime, mlError, "%1 rows without a valid time were not converted."},
    // Rows of the table
    {TRunText::rtBadId, mlWarning, "Bad Id (%2) in row %1."},
    {TRunText::rtBadUserId, mlWarning, "Bad UserId (%2) in row %1."},
    {TRunText::rtEmptyMessage, mlWarning, "Empty Message in row %1."},
    {TRunText::rtBadMessageType, mlWarning, "Bad Message Type (%2) in row %1."},
    {TRunText::rtBadExtId, mlWarning, "Bad ExtId (%2) in row %1."},
    {TRunText::rtBadTime, mlWarning, "Bad Time (%2) in row %1."},
    {TRunText::rtBadTimeNotEncoded, mlError, "Bad Time (%2) in row %1."},
    // History files and the contact list
    {TRunText::rtUnknownTag, mlError, "Unknown tag %1 if file %2."},
    {TRunText::rtXMLTimeNotOrganised, mlWarning, "XML time not organised in file %1."},
    {TRunText::rtReadingContactList, mlInformation, "Reading contact list in file %1."},
    {TRunText::rtFilesReaded, mlInformation, "%1 files readed from %2."},
    {TRunText::rtTargetInsideSource, mlWarning,
     "The target folder %1 lies inside the source folder; its files are skipped."},
    // Encodings of XML history files
    // A declared encoding that cannot be followed: %1 the declared name, %2 the file, %3 what the
    // text was read as instead.
    {TRunText::rtUnknownEncoding, mlWarning,
     "Unknown encoding %1 declared in file %2; its text is read as %3."},
    {TRunText::rtNotInDeclaredEncoding, mlWarning,
     "Encoding %1 declared in file %2 does not fit its bytes; its text is read as %3."},
    // Merging and writing
    {TRunText::rtDuplicatesSkipped, mlWarning, "%1 duplicate messages skipped"},
    {TRunText::rtAddedMessages, mlInformation, "Added %1 messages"},
    {TRunText::rtFilesCopied, mlInformation, "%1 files copied."},
    {TRunText::rtReplacingUnreadable, mlWarning,
     "Replacing %1, which did not read as a history file; the old file is kept as %2."},
    {TRunText::rtCharactersLost, mlWarning,
     "%1 characters in %2 messages could not be written to %3 in %4; QIP files written as "
     "UTF-8 (--qip-encoding utf-8) keep them."},
    // Their arguments stand without apostrophes.
    {TRunText::rtWritingXmlFiles, mlInformation, "Writing %1/%2 xml files to %3", false},
    {TRunText::rtWritingTxtFiles, mlInformation, "Writing %1 txt files to %2", false},
    {TRunText::rtFilesNotWritten, mlError, "%1 files could not be written."},
    // Source files the XML merge leaves out
    {TRunText::rtNotNamedAsMonthFile, mlWarning,
     "%1 is not named as an ICQ history month file (NUMBER-MMYY.xml) and is left out."},
    {TRunText::rtNotReadAsHistory, mlWarning,
     "%1 does not read as an ICQ history file and is left out."},
    // QIP files: reading problems, the encoding chosen and repaired messages
    {TRunText::rtQIPStrayText, mlWarning,
     "%1 has text outside any message in lines %2 to %3; it is not merged."},
    {TRunText::rtQIPCutOff, mlWarning,
     "%1 ends in the middle of a message at line %2: the file was cut off there."},
    {TRunText::rtQIPUtf8Source, mlInformation,
     "Writing %1 as UTF-8 with a byte-order mark, as its source file is UTF-8."},
    {TRunText::rtQIPUtf8Characters, mlInformation,
     "Writing %1 as UTF-8 with a byte-order mark: %2 characters in %3 messages do not fit %4."},
    {TRunText::rtQIPUtf8ReadsAsUtf8, mlInformation,
     "Writing %1 as UTF-8 with a byte-order mark: in %2 its text would read back as UTF-8."},
    {TRunText::rtQIPRepaired, mlInformation,
     "Repaired %1 messages in %2: the full text replaces the copy that had \"?\" for characters "
     "the code page could not hold."},
    {TRunText::rtRepairedMessages, mlInformation, "Repaired %1 messages"},
    // Numbers in contact lists and history files
    {TRunText::rtContactListBadNumber, mlError,
     "%1, line %2: expected a contact number from %3 to %4, found %5. The contact list is not "
     "used; contacts are named by their numbers."},
    {TRunText::rtNoContactListFound, mlWarning,
     "No contact list found in %1; contacts are named by their numbers."},
    {TRunText::rtXMLBadNumber, mlError,
     "%1, line %2: expected a number from %3 to %4 in tag %5, found %6."},
    // The run itself
    {TRunText::rtCannotLock, mlWarning,
     "%1 cannot be locked; another run on it at the same time could undo this one."},
    {TRunText::rtAnotherRunWriting, mlError, "Another run is writing to %1."},
    {TRunText::rtWaitingForRun, mlInformation, "Waiting for another run on %1 to finish..."},
    {TRunText::rtRunStopped, mlWarning, "Run stopped by the user."},
    {TRunText::rtDone, mlInformation, "Done\r\n"},
    // Locking the target
    {TRunText::rtTargetNotLocked, mlError, "%1 cannot be locked (%2); nothing was written."},
    {TRunText::rtBadLockFile, mlError,
     "%1 cannot be locked: %2 is not a regular file; remove it. Nothing was written."},
    // The run journal and undo
    {TRunText::rtJournalNotStarted, mlWarning,
     "The run journal cannot be written in %1 (%2); this run cannot be undone."},
    {TRunText::rtJournalNotKept, mlWarning,
     "The run journal cannot keep the old %1 (%2); undo cannot restore it."},
    {TRunText::rtUndoing, mlInformation, "Undoing run %1 (%2) in %3."},
    {TRunText::rtUndoRestore, mlInformation, "Restoring %1"},
    {TRunText::rtUndoRemove, mlInformation, "Removing %1"},
    {TRunText::rtUndoRemoveFolder, mlInformation, "Removing folder %1"},
    {TRunText::rtUndoChanged, mlError, "%1 changed since run %2 wrote it; it is left as it is."},
    {TRunText::rtUndoChangedForced, mlWarning,
     "%1 changed since run %2 wrote it; it is left as it is."},
    {TRunText::rtUndoUnkept, mlError,
     "%1 was replaced by run %2 without keeping the old file; it cannot be restored."},
    {TRunText::rtUndoRefused, mlError,
     "Nothing was undone: %1 files changed since run %2 (forcing the undo takes them back too)."},
    {TRunText::rtUndoFailed, mlError, "%1 could not be undone: %2"},
    {TRunText::rtUndone, mlInformation,
     "Run %1 undone: %2 files restored, %3 files and %4 folders removed."},
    {TRunText::rtUndoneWithFailures, mlError,
     "Run %1 undone: %2 files restored, %3 files and %4 folders removed."},
    {TRunText::rtNoRunToUndo, mlError, "No run to undo in %1."},
    {TRunText::rtRunNotInJournal, mlError, "No run %1 in the journal of %2."},
    {TRunText::rtRunAlreadyUndone, mlError, "Run %1 was undone already."},
    {TRunText::rtShiftedCopies, mlWarning,
     "%1 of the added messages equal messages already in %2 moved by %3: the same history "
     "converted before with another time zone? Undo takes this run back."},
    // Writing only inside the target, and each contact into its own file
    {TRunText::rtLeadsOutOfTarget, mlWarning,
     "%1 leads out of the target folder %2 through a symbolic link; it is left as it is."},
    {TRunText::rtQIPNameNotMerged, mlWarning,
     "%1 is not merged: its name cannot be the name of a QIP file."},
    // Large tables: row messages summed up, rows not converted, folders not written
    // The row messages of one kind beyond the first few: %1 the kind (one of the names below), %2
    // how many rows gave one.
    {TRunText::rtMoreRowsLikeIt, mlWarning, "%1: ... and %2 more rows like it."},
    {TRunText::rtMoreRowsLikeItError, mlError, "%1: ... and %2 more rows like it."},
    {TRunText::rtRowsWithBadMemo, mlError, "%1 rows with a bad memo were not converted."},
    {TRunText::rtTableWithoutColumns, mlError,
     "%1 has no columns that hold data: its rows are empty."},
    // A folder the run could not write in: %1 the folder, %2 the system's error, %3 the files
    // below it that were not written.
    {TRunText::rtFolderNotWritable, mlError,
     "%1 cannot be written (%2): %3 files in it were not written."},
    // XML history into QIP text and back, and the date range
    {TRunText::rtLeftOutByDateRange, mlInformation,
     "%1 messages outside the date range were left out."},
    {TRunText::rtTypesNotHeldByQIP, mlWarning,
     "%1 messages have a message type or data that QIP text cannot hold: their text was written "
     "without it."},
    {TRunText::rtNamesNotHeldByXML, mlInformation,
     "%1 messages had a sender name in their QIP header: XML history holds no names, the messages "
     "were written without it."},
    {TRunText::rtTimesNotHeldByXML, mlWarning,
     "%1 messages of %2 have a time before 1970 or after 2106, which XML history cannot hold: "
     "they were not converted."},
    {TRunText::rtFileWithoutContactNumber, mlWarning,
     "%1 is not named by a contact number (NUMBER.txt): its %2 messages have no place in XML "
     "history and were not converted."},
    {TRunText::rtSeveralAccounts, mlWarning,
     "%1 holds the XML history of several accounts (%2): the messages of each with the same "
     "contact go into one QIP file. Convert the folder of each account on its own to keep them "
     "apart."},
    {TRunText::rtNoOwnerNumber, mlError,
     "No account number to write the XML history below: the source folder names none and none "
     "was given."},
    // Export: a readable archive of a history
    {TRunText::rtExportNoHistory, mlError,
     "%1 holds no history to export: no ICQ 2003b table, no ICQ XML month files (NUMBER-MMYY.xml) "
     "and no QIP text files (*.txt)."},
    {TRunText::rtExportReading, mlInformation, "Exporting %1 (%2) as %3 to %4."},
    {TRunText::rtExportRead, mlInformation, "Read %1 messages of %2 contacts from %3 files."},
    {TRunText::rtExportWritten, mlInformation, "Exported %1 messages into %2 files in %3."},
    // The XML merge: source and target trees of the same level
    // %1 the source folder, %2 the target folder.
    {TRunText::rtXmlOwnersIntoContacts, mlError,
     "%1 holds owner folders (one per ICQ number) but %2 holds contact folders (one per "
     "contact): merged, the contacts would land a level too deep, where ICQ does not look. Choose "
     "two folders of the same level. Nothing was written."},
    {TRunText::rtXmlContactsIntoOwners, mlError,
     "%1 holds contact folders (one per contact) but %2 holds owner folders (one per ICQ "
     "number): merged, the contacts would land a level too high, where ICQ does not look. Choose "
     "two folders of the same level. Nothing was written."},
});

// Every entry stands at the index of its id, so that RunText is a lookup.
static_assert([] {
  for (std::size_t i = 0; i < kRunTexts.size(); ++i)
    if (static_cast<std::size_t>(kRunTexts[i].Id) != i) return false;
  return true;
}());

constexpr const TRunTextEntry& RunText(TRunText id) {
  return kRunTexts[static_cast<std::size_t>(id)];
}

// ---- Argument texts ----------------------------------------------------------------------------
// The arguments of "Bad Time" for a date or time that does not exist.
inline constexpr std::string_view kMsgDateEncodeError = "Invalid argument to date encode";
inline constexpr std::string_view kMsgTimeEncodeError = "Invalid argument to time encode";
// The kinds of row messages "%1: ... and %2 more rows like it." sums up.
inline constexpr std::string_view kKindBadId = "Bad Id";
inline constexpr std::string_view kKindBadUserId = "Bad UserId";
inline constexpr std::string_view kKindEmptyMessage = "Empty Message";
inline constexpr std::string_view kKindBadMessageType = "Bad Message Type";
inline constexpr std::string_view kKindBadExtId = "Bad ExtId";
inline constexpr std::string_view kKindBadTime = "Bad Time";

}  // namespace parlovex
