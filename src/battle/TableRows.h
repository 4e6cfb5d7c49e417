#pragma once
// The fields of each data table's rows: which key fills which record field, in which shape. Each
// reader starts with "id" (and names the row after it); the rest are read only when present.
#include <optional>
#include <string>

#include "battle/ConfigRecords.h"
#include "battle/ConfigValueReader.h"

namespace horde::battle {

class TableManager;

void ReadConstConfig(RowReader& r, TableManager& tables);

void ReadUnitBaseRow(RowReader& r, UnitBaseConfigInfo& c);
// Everything but the values copied from the EntityBase row.
void ReadUnitRow(RowReader& r, UnitConfigInfo& c);
void ReadSkillRow(RowReader& r, SkillConfigInfo& c);
void ReadMonsterRefreshRow(RowReader& r, MonsterRefreshConfigInfo& c);
void ReadHeroRow(RowReader& r, HeroConfigInfo& c);
// These two hold pair lists: a repeated key is a data error, returned as its message.
std::optional<std::string> ReadLevelRow(RowReader& r, LevelBaseConfigInfo& c);
std::optional<std::string> ReadDropSkillRow(RowReader& r, DropSkillConfigInfo& c);

}  // namespace horde::battle
