#pragma once
// The rows of the main window's launcher: every window a picture opens.

namespace quillet {

class Launcher;

void registerWindows(Launcher &launcher);

} // namespace quillet
