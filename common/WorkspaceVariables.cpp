// Workspace variables of the parameter document.
#include "common/WorkspaceVariables.h"

#include "common/CommonRoutines.h"

std::list<WorkspaceVariable> WorkspaceVariables;

bool WorkspaceVariable::SetWorkspaceVariable() const {
  for (WorkspaceVariable& entry : WorkspaceVariables) {
    if (EqualsNoCase(entry.name, name)) {
      entry.value = value;
      entry.prefix = prefix;
      entry.number = number;
      return true;
    }
  }
  WorkspaceVariables.push_back(*this);
  return false;
}

bool GetWorkspaceVariable(const std::string& name, WorkspaceVariable& variable) {
  for (const WorkspaceVariable& entry : WorkspaceVariables) {
    if (!EqualsNoCase(entry.name, name)) continue;
    variable = entry;
    for (std::string* text : {&variable.prefix, &variable.value}) {
      ReplaceAll(*text, "/n", "\\P");
      ReplaceAll(*text, "/P", "\\P");
    }
    return true;
  }
  return false;
}
