// Workspace variables of the parameter document.
#include "common/WorkspaceVariables.h"

#include <cctype>

#include "common/CommonRoutines.h"

// Keeps named texts in the order they were first set and finds them by lower-cased name, through
// an index that points into the list.
WorkspaceVariableList WorkspaceVariables;

std::string WorkspaceVariableList::Key(const std::string& name) {
  std::string key = name;
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

WorkspaceVariable* WorkspaceVariableList::Find(const std::string& name) {
  auto found = m_byName.find(Key(name));
  return found == m_byName.end() ? nullptr : found->second;
}

void WorkspaceVariableList::Append(const WorkspaceVariable& variable) {
  m_entries.push_back(variable);
  // List nodes do not move, so the stored pointer stays valid as entries are added. For a name
  // already indexed, emplace keeps the earlier entry.
  m_byName.emplace(Key(variable.name), &m_entries.back());
}

bool WorkspaceVariable::SetWorkspaceVariable() const {
  if (WorkspaceVariable* entry = WorkspaceVariables.Find(name)) {
    entry->value = value;
    entry->prefix = prefix;
    entry->number = number;
    return true;
  }
  WorkspaceVariables.Append(*this);
  return false;
}

bool GetWorkspaceVariable(const std::string& name, WorkspaceVariable& variable) {
  if (const WorkspaceVariable* entry = WorkspaceVariables.Find(name)) {
    variable = *entry;
    for (std::string* text : {&variable.prefix, &variable.value}) {
      ReplaceAll(*text, "/n", "\\P");
      ReplaceAll(*text, "/P", "\\P");
    }
    return true;
  }
  return false;
}
