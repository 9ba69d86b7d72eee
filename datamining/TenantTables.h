// The tenant names of the demonstration lease plans and the room ids of the plan's food court.
#pragma once

#include <string>
#include <vector>

constexpr int TenantTable1Size = 483;  // speciality retailers, alphabetical
constexpr int TenantTable2Size = 204;  // luxury houses, jewellers and watchmakers
constexpr int TenantTable3Size = 96;   // large-format stores
constexpr int TenantTable4Size = 103;  // quick-service food

// One run's copy of the four tables. A used name is emptied in place; an empty entry is not
// available.
struct TenantTables {
  TenantTables();
  // Empties repeated names (letter case ignored): within the first and within the second table,
  // then the first table's names that the second or third holds, then the second table's names
  // that the third holds. The remaining counts go down with every name emptied.
  void RemoveRepeats();

  std::vector<std::string> Table1, Table2, Table3, Table4;
  int Remaining1 = TenantTable1Size;
  int Remaining2 = TenantTable2Size;
};

// The name at the 1-based position, or the next one that is not empty (going on at the start
// after the last entry); the entry is emptied. Empty when the table holds no name.
std::string TakeTenantName(std::vector<std::string>& table, int position);

// The room id is one of the food court's (exact comparison).
bool IsFoodCourtRoom(const std::string& roomId);
const std::vector<std::string>& FoodCourtRoomIds();
