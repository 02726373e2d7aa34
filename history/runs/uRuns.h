// The history runs: the run procedure shared by the two table conversions and the XML merge, and
// the QIP merge run. Paths and the user name come in as parameters; everything the runs have to
// say goes out through AddRunMessage.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace parlovex {

// Tags of the run procedure's three menu items. Bit 0 set selects the XML merge.
inline constexpr int kTagDBFToXML = 0;
inline constexpr int kTagMergeXML = 1;
inline constexpr int kTagDBFToQIP = 2;

// The settings a run reads. Folders end with "/"; file names are joined to them by concatenation.
struct TRunPaths {
  std::string DBFSource;     // the ICQ 2003b table (Messages*.dbf)
  std::string XMLSource;     // source folder of the XML merge
  std::string TargetDir;     // target folder of XML history
  std::string SourceDirTXT;  // source folder of the QIP merge
  std::string TargetDirTXT;  // target folder of QIP text history
  std::string ContactList;   // contact list file; empty = none
  std::string UserName;      // heads the user's own messages in QIP files
};

// The busy cursor at the start of every run and the end sound with the default cursor in every
// run's clean-up. The window fills them; without hooks they do nothing.
void SetLongOperationHooks(std::function<void()> begin, std::function<void()> end);
void BeginLongOperation();
void EndLongOperation();

// The longest run of decimal digits at the end of FileName less its extension ("" when none).
std::string FileNameNumber(std::string_view FileName);

// The number of the history's owner, FileNameNumber(DBFSource) of the latest run of the run
// procedure; empty until such a run has started. Prefix of the default contact list search.
const std::string& OwnerNumber();

// The run procedure of the menu items "Convert Source DBF to Target XML" (tag 0), "Merge Source
// XML to Target XML" (tag 1) and "Convert Source DBF to QIP TXT" (tag 2). The user name prompt of
// tag 2 belongs to the caller: Paths.UserName is used as given. An error that ends the run (a
// rejected number in a history file, a bad contact list number) leaves through an exception after
// the clean-up; nothing has been written then.
void StartDBFXML1Click(int Tag, const TRunPaths& Paths);

// The run "Merge Source QIP TXT to Target QIP TXT". Errors that end it leave as exceptions after
// the clean-up.
void MergeSourceQIPTXTtoTargetQIPTXT1Click(const TRunPaths& Paths);

}  // namespace parlovex
