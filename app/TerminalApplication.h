#pragma once

class QGuiApplication;

// What main() sets on the process before the start-up runs: the application
// identity and version, the Material style, the house typeface and the
// en_US locale. The journey tests prepare their process the same way.
void prepareTerminalApplication(QGuiApplication& app);
