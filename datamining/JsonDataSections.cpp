// The data-mining sections of the JSON parameter document.
#include "datamining/JsonDataSections.h"

void ReadJsonDataSection(const std::string& section, const JsonMember& member, CParseCommandLine& store) {
  // The data-mining tables are not built yet: the sections are accepted and left unread.
  (void)section;
  (void)member;
  (void)store;
}

void InstallJsonDataSectionReader() { DataSectionReader = &ReadJsonDataSection; }
