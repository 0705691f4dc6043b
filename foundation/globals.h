#pragma once
// Program-wide values set at start by the main window, read everywhere.
// Written and read on the main thread only.

#include <QString>

namespace quillet {

extern QString ExeFolder;      // folder of the program file, with a trailing separator
extern QString ProjectsFolder; // per-user folder of projects and shared registers
extern QString AppDataFolder;  // per-user application folder (log, settings)
extern QString AppVersion;     // the program's "FileVersion"

extern bool ConnectionLost;
extern bool QueryConnectionReady;
extern bool InternetOnline;
extern bool NetworkOnline;

} // namespace quillet
