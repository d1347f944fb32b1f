// The story save slots (user_data\story\Story01.dat .. Story99.dat) and the challenge file
// (user_data\challenge\Challenge.dat): each one progress record.
//
// Reading a slot never closes the program: a file that cannot be read is listed as damaged, and
// a load that is not whole leaves the live record as it was. Each file found damaged writes the
// report line "<path> を読み込めません（<reason>）".
#pragma once
#include <string>
#include "base/checked_array.h"
#include "data/progress_data.h"

inline constexpr int kSaveSlotCount = 99;
// Rows the save list shows at a time; it scrolls over the others.
inline constexpr int kSaveSlotRows = 10;

// One slot of the list: empty, saved (with its time) or damaged.
struct SAVESLOTENTRY {
  int bUsed = 0;     // a file is there
  int bDamaged = 0;  // ... but it cannot be read
  SYSTEMTIME stSaved;
};

// The save-slot list of the menus, kSaveSlotCount entries.
extern cArray<SAVESLOTENTRY> g_SaveSlots;

// "user_data\story\Story" + slot + 1 in two digits + ".dat".
void MakeSlotPath(std::string& strOut, int nSlot);
// Every entry of the list from its file.
void BuildSaveSlotList(cArray<SAVESLOTENTRY>& list);
// Saves the record with the local time into the slot's file; 1 written (the entry then saved with
// that time), 0 when the file could not be written (the old file, the entry and the record's time
// as they were).
int SaveToSlot(cProgressData& progress, cArray<SAVESLOTENTRY>& list, int nSlot);
// Loads the slot's file into the record, then applies the story mode's lives; 0 (the record
// unchanged) when the file is missing or not whole.
int LoadFromSlot(cProgressData& progress, int nSlot);
// The same with the challenge file and the challenge mode's lives.
int LoadChallenge(cProgressData& progress);

// Lives after a load: with the mode's unlimited lives, start and current lives become unlimited;
// otherwise lives stored as unlimited become the mode's starting lives.
void ApplyLoadedLives(cProgressData& progress, int nPlayMode);
// Loads a user file into a fresh record and hands it over only when whole; a file that is there
// but cannot be read writes its report line. 1 loaded; 0.
int LoadProgressFile(const char* szPath, cProgressData& progress);
