// Workspace variables: named texts of the parameter document's "Variables" section, shown in
// place of the fields of drawing texts (for instance "sysdate" or "username").
#pragma once

#include <list>
#include <string>
#include <unordered_map>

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

// The variables in the order they were first set, with an index by name (without regard to
// case), so that a document with many variables is read in time linear in its size.
class WorkspaceVariableList {
 public:
  using const_iterator = std::list<WorkspaceVariable>::const_iterator;
  const_iterator begin() const { return m_entries.begin(); }
  const_iterator end() const { return m_entries.end(); }
  const WorkspaceVariable& front() const { return m_entries.front(); }
  size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  void clear() {
    m_entries.clear();
    m_byName.clear();
  }
  // The entry of that name, or null.
  WorkspaceVariable* Find(const std::string& name);
  void Append(const WorkspaceVariable& variable);

 private:
  static std::string Key(const std::string& name);
  std::list<WorkspaceVariable> m_entries;
  std::unordered_map<std::string, WorkspaceVariable*> m_byName;
};

// The process-wide list; filled by the parameter document, never emptied during a run.
extern WorkspaceVariableList WorkspaceVariables;

// Copies the first entry named `name` (without regard to case) into `variable`, with "/n" and
// then "/P" in its prefix and value turned into "\P", the paragraph break of multi-line text.
// False, with `variable` untouched, when there is no such entry.
bool GetWorkspaceVariable(const std::string& name, WorkspaceVariable& variable);
