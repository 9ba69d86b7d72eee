// Opening an input: the conversion road of this build stops here with a clear message.
#include "Kv2017.h"
#include "log/Messages.h"

int CKv2017::OpenInputFile(const OdString& inputName) {
  TraceScope trace("OpenInputFile");
  m_inputName = inputName;
  PrintMessage("Conversion is not available in this build");
  return -1001;
}
