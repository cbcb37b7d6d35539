// The layout of a catalogue file, and how a file of an older layout becomes the current one.
//
// One version number, the file's PRAGMA user_version, names its layout. Version 1 is the first
// layout; each later version N is the one before it changed by exactly one migration step, the
// N-th entry of a table in Schema.cpp, which is never edited once a build with it has shipped
// (a later change is a step of its own). A new file gets version 1's layout and then every step,
// so that a fresh file and an upgraded one are made by the same statements.
//
// An older file is upgraded when it is first opened for writing: every missing step, and the
// new version number, in one transaction, so that it is upgraded whole or not at all. Opened
// read-only it is read as it is and nothing is written: code that reads what a step added asks
// the file's version first (Catalogue::schemaVersion). A file of a newer version than this build
// knows is refused.
#pragma once

#include <cstdint>

namespace trel::catalogue {

namespace sqlite {
class Database;
}

namespace schema {

// PRAGMA application_id of a catalogue ("trel"), so that another program's SQLite file is told
// apart from ours before anything in it is read or written.
inline constexpr std::int32_t kApplicationId = 0x7472656c;

// The version this build writes; it reads every version from 1 to this one.
//   1  individuals, encounters with their prints, metadata
//   2  a checksum of each encounter's print (encounter.print_checksum)
//   3  the change log and what undoes each change, alternate names, settings (the import root)
//   4  each encounter's typed fields (date, site, latitude, longitude, side, observer,
//      quality), moved out of its metadata where they parse; the views `encounters` and
//      `individuals` for reading the file from R, Python or the sqlite3 shell
inline constexpr int kCurrentVersion = 4;

// The file's version (PRAGMA user_version).
int versionOf(sqlite::Database& db);

// Makes an empty file a catalogue of kCurrentVersion.
// REQUIRES: a write transaction is open on `db`; the file holds no schema.
void create(sqlite::Database& db);

// Brings a file of `version` to kCurrentVersion, one step per version.
// REQUIRES: a write transaction is open on `db`; 1 <= version <= kCurrentVersion.
void upgrade(sqlite::Database& db, int version);

}  // namespace schema
}  // namespace trel::catalogue
