// Turning a front end's run request into the run's context, and running a run by its kind.
#include "history/runs/uRunRequest.h"

namespace parlovex {

// True only for the two runs that start from a table; every other kind gives false.
bool ReadsTable(TRunKind Kind) {
  return Kind == rkConvertTableToXml || Kind == rkConvertTableToQip;
}

bool WritesQip(TRunKind Kind) {
  return Kind == rkConvertTableToQip || Kind == rkMergeQip || Kind == rkConvertXmlToQip;
}

bool ReadsXml(TRunKind Kind) {
  return Kind == rkMergeXml || Kind == rkConvertXmlToQip;
}

// Runs the matching run function on the calling thread and passes its result back unchanged.
TRunResult RunOfKind(TRunKind Kind, const TRunContext& Context) {
  switch (Kind) {
    case rkConvertTableToXml:
      return ConvertTableToXml(Context);
    case rkConvertTableToQip:
      return ConvertTableToQip(Context);
    case rkMergeXml:
      return MergeXml(Context);
    case rkMergeQip:
      return MergeQip(Context);
    case rkConvertXmlToQip:
      return ConvertXmlToQip(Context);
    case rkConvertQipToXml:
      return ConvertQipToXml(Context);
  }
  // A Kind outside the six enumerators runs nothing and gives a default-constructed result.
  return {};
}

// Source and Target go into the path fields of this Kind only, and the other path fields keep
// their defaults. For example, rkMergeQip fills SourceDirTXT and TargetDirTXT, and OwnerNumber is
// copied only for rkConvertQipToXml.
TRunContext TRunRequest::Context() const {
  TRunContext context;
  TRunPaths& paths = context.Paths;
  switch (Kind) {
    case rkConvertTableToXml:
      paths.DBFSource = Source;
      paths.TargetDir = Target;
      break;
    case rkConvertTableToQip:
      paths.DBFSource = Source;
      paths.TargetDirTXT = Target;
      break;
    case rkMergeXml:
      paths.XMLSource = Source;
      paths.TargetDir = Target;
      break;
    case rkMergeQip:
      paths.SourceDirTXT = Source;
      paths.TargetDirTXT = Target;
      break;
    case rkConvertXmlToQip:
      paths.XMLSource = Source;
      paths.TargetDirTXT = Target;
      break;
    case rkConvertQipToXml:
      paths.SourceDirTXT = Source;
      paths.TargetDir = Target;
      paths.OwnerNumber = OwnerNumber;
      break;
  }
  paths.ContactList = ContactList;
  paths.UserName = UserName;
  // Only the table-to-QIP run looks for a contact list on its own. For every other kind this is
  // false, even when the request set it.
  context.ContactListAuto = Kind == rkConvertTableToQip && ContactListAuto;
  context.Charset = Charset;
  context.CharsetChosen = CharsetChosen;
  context.QIPEncoding = QIPEncoding;
  context.DryRun = DryRun;
  context.WaitForTarget = WaitForTarget;
  context.Journal = Journal;
  context.JournalCommand = JournalCommand;
  context.KeepRuns = KeepRuns;
  context.TableTimeZone = TableTimeZone;
  context.DateRange = DateRange;
  return context;
}

// USERNAME is asked first. When it gives "", USER decides, so with both unset the name is "".
std::string DefaultUserName(const std::function<std::string(const char*)>& GetEnv) {
  std::string name = GetEnv("USERNAME");
  return name.empty() ? GetEnv("USER") : name;
}

}  // namespace parlovex
