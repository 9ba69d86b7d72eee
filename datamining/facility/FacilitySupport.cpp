// Handles from text, saving the drawing of a facility mode and the names of its side files.
#include "datamining/facility/FacilitySupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"

// Small services that the facility modes call on their way from text parameters to a saved
// drawing. Handle texts become object ids of the open database, and the std::string overload only
// converts its text and hands it to the OdString one. Saving turns kit exceptions into messages
// and a return code, so a mode can return the result directly.
OdDbObjectId ObjectOfHandleText(OdDbDatabase* database, OdString text) {
  text.remove(L'[');
  text.remove(L']');
  // Trimmed after the brackets are removed, so blanks inside them go too: "[ 2F ]" ends as "2F".
  text.trimLeft();
  text.trimRight();
  const OdDbHandle handle(text);
  if (handle.isNull()) return OdDbObjectId();
  // The false argument asks for a lookup only: an unknown handle must not create an entry in the
  // database.
  const OdDbObjectId id = database->getOdDbObjectId(handle, false);
  return id.isValid() ? id : OdDbObjectId();
}

OdDbObjectId ObjectOfHandleText(OdDbDatabase* database, const std::string& text) {
  return ObjectOfHandleText(database, Utf8ToOdString(text));
}

int SaveFacilityDrawing(OdDbDatabase* database, const OdString& output, const SaveMessages& messages) {
  const std::string systemName = DecodeToUtf8(output);
  LogValue("Writing to", output);
  PrintMessage(messages.Creating, systemName);
  const OdDb::SaveType type = FinalExtension(output).iCompare(L"dxf") == 0 ? OdDb::kDxf : OdDb::kDwg;
  // Declared outside the try so that both handlers can fill it. The success path returns inside
  // the try, so the failure messages below are reached only after a caught exception.
  std::string reason;
  try {
    database->writeFile(OdString(systemName.c_str()), type, OdDb::vAC24, false, 16);
    LogValue("Done writing to", output);
    return 0;
  } catch (const OdError& error) {
    reason = OdStringToUtf8(error.description());
  } catch (const std::exception& error) {
    reason = error.what();
  }
  PrintMessage(messages.Failed, systemName);
  PrintMessage("    Reason", reason);
  return kUnsavedDrawing;
}

bool DeriveSideFileName(const OdString& input, const OdString& replacement, OdString& name) {
  name = ReplaceFinalExtension(input, replacement);
  // Both tests must pass: the names differ in more than letter case, and they do not lead to the
  // same file by another spelling. Input "plan.txt" with ".txt" gives "plan.txt" again and is
  // refused.
  if (name.iCompare(input) != 0 && !IsSameFile(name, input)) return true;
  PrintMessage("Report would replace the input drawing", DecodeToUtf8(name));
  return false;
}

int LeadingInteger(const OdString& text) {
  const std::string bytes = OdStringToUtf8(text);
  errno = 0;
  const long long value = std::strtoll(bytes.c_str(), nullptr, 10);
  // strtoll stops at its own 64-bit limits on overflow, so these two bounds also catch longer
  // numbers: "9999999999" gives 2147483647, while "12a" gives 12.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
