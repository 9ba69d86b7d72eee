// Workspace variables: named texts of the parameter document's "Variables" section, shown in
// place of the fields of drawing texts (for instance "sysdate" or "username").
#pragma once

#include <list>
#include <string>

struct WorkspaceVariable {
  std::string prefix;  // shown in front of the field's content
  std::string name;    // compared without regard to case
  std::string value;
  double number = 0.0;

  // Stores this variable in WorkspaceVariables: an entry of the same name (without regard to
  // case) takes its prefix, value and number and keeps its own name (result true); otherwise a
  // copy is appended (result false).
  bool SetWorkspaceVariable() const;
};

// The process-wide list; filled by the parameter document, never emptied during a run.
extern std::list<WorkspaceVariable> WorkspaceVariables;

// Copies the first entry named `name` (without regard to case) into `variable`, with "/n" and
// then "/P" in its prefix and value turned into "\P", the paragraph break of multi-line text.
// False, with `variable` untouched, when there is no such entry.
bool GetWorkspaceVariable(const std::string& name, WorkspaceVariable& variable);
